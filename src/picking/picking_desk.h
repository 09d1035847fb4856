#pragma once
// The main window's picking desk: what the rest of the program asks of picking. It tells
// the hub that texts for the picking system were stored, keeps the open status board
// current, confirms orders for the picking phones (PickingActions) and reloads the order
// board when a picking change needs it.

#include "picking/picking_actions.h"
#include "picking/picking_confirm.h"
#include "picking/picking_notice.h"

#include <functional>

namespace velmora {

class OrderBoardListener;
struct Station;

class PickingDesk : public PickingActions, public PickingNotice
{
public:
    PickingDesk(Station& station, OrderBoardListener& orders);

    Station& station() { return m_station; }
    OrderBoardListener& orders() { return m_orders; }

    // Who hears that texts for the picking system were stored: this station's hub (a
    // station without one leaves them to the hub that listens on the database).
    void setTextsStored(std::function<void()> stored) { m_textsStored = std::move(stored); }
    // The order board's "Refresh".
    void setOrdersRefresh(std::function<void()> refresh) { m_refreshOrders = std::move(refresh); }
    void refreshOrders();

    // The status board registers itself while it is shown (null when it closes).
    void attachBoard(PickingBoardView* board) { m_board = board; }
    PickingBoardView* board() const { return m_board; }
    bool boardOpen() const;

    // PickingOK for the logged-in staff member or a phone's; DbError passes through.
    PickingOutcome PickingOK(const QString& regdate, const QString& saleNo, const QString& position,
                             const QString& staffSrl);

    // PickingNotice
    void pickingTextsStored() override;
    void refreshPickingBoard() override;

    // PickingActions
    bool confirmPicking(const QString& regdate, const QString& saleNo, const QString& position,
                        const QString& staffSrl) override;
    void linePicked(const QString& memberSrl, const QString& regdate, const QString& saleNo) override;
    bool printOrderSheet(const QString& regdate, const QString& saleNo, int recordState,
                         int direction) override;

private:
    Station& m_station;
    OrderBoardListener& m_orders;
    std::function<void()> m_textsStored;
    std::function<void()> m_refreshOrders;
    PickingBoardView* m_board = nullptr;
};

} // namespace velmora
