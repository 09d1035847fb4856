#pragma once
// Where picking news goes: the picking system (through the texts stored for it) and the
// picking status board. The main window's picking desk and the device hub implement it;
// tests record the calls.

#include <QString>

namespace velmora {

class PickingNotice
{
public:
    virtual ~PickingNotice() = default;
    // Texts for the picking system were stored (StorePickingText) and committed: the hub
    // sends them to every connection of the picking server.
    virtual void pickingTextsStored() = 0;
    // Reloads the picking status board when it is open (PickingState).
    virtual void refreshPickingBoard() = 0;
};

// The picking status board as the rest of the program sees it while it is shown.
class PickingBoardView
{
public:
    virtual ~PickingBoardView() = default;
    virtual void PickingState() = 0;
    virtual void PickingFixOK(const QString& memberSrl, const QString& regdate, const QString& saleNo) = 0;
};

} // namespace velmora
