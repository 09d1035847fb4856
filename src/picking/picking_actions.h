#pragma once
// What the picking phones' protocol asks of the rest of the program: the confirmation of
// an order, the status board's count of picked lines, the order sheet. The main window
// provides it; tests give their own.

#include <QString>
#include <functional>

namespace velmora {

class PickingActions
{
public:
    virtual ~PickingActions() = default;
    // Confirms the order (PickingOK) for the staff member; true when it was confirmed now
    // or had been confirmed before, false when it could not be (not in picking, failure).
    virtual bool confirmPicking(const QString& regdate, const QString& saleNo, const QString& position,
                                const QString& staffSrl) = 0;
    // One more line of the order was picked: the status board counts it while it is open
    // (PickingFixOK).
    virtual void linePicked(const QString& memberSrl, const QString& regdate, const QString& saleNo) = 0;
    // Prints the order's sheet on the receipt printer (PickingSMSPrint); true when the
    // sheet was handed to the printer.
    virtual bool printOrderSheet(const QString& regdate, const QString& saleNo, int recordState,
                                 int direction) = 0;
    // The same, answered through `done` (now or later, on the caller's thread) so the
    // caller need not wait for the printer; by default it prints at once.
    virtual void printOrderSheetLater(const QString& regdate, const QString& saleNo, int recordState,
                                      int direction, std::function<void(bool)> done)
    {
        done(printOrderSheet(regdate, saleNo, recordState, direction));
    }
};

} // namespace velmora
