#pragma once
// What the picking phones get until the picking confirmation and the receipt printing are
// wired in: nothing is confirmed or printed, and the phones are told so.

#include "link/picking_actions.h"

namespace velmora {

class PendingPickingActions : public PickingActions
{
public:
    bool confirmPicking(const QString&, const QString&, const QString&, const QString&) override
    {
        return false;
    }
    void linePicked(const QString&, const QString&, const QString&) override {}
    bool printOrderSheet(const QString&, const QString&, int, int) override { return false; }
};

} // namespace velmora
