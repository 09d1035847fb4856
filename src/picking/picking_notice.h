#pragma once
// Where picking news goes: the picking system's connections and the picking status board.
// The main window's picking desk implements it; tests record the calls.

#include <QString>

namespace velmora {

class PickingNotice
{
public:
    virtual ~PickingNotice() = default;
    // Sends an "STS" text to every connection of the picking server.
    virtual void sendToPicking(const QString& text) = 0;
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
