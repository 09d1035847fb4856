/*
 * Passes picking calls between the order lists, the status board and the phones, and holds no
 * order data of its own. Confirmations run through PickingOK, which takes the finished order out
 * of both lists; confirmPicking wraps it for callers that want a plain yes or no. News for the
 * board goes through boardOpen first. The two callbacks may be unset, and then their calls do
 * nothing.
 */
#include "picking/picking_desk.h"

#include "board/order_board_listener.h"
#include "core/database.h"
#include "core/station.h"
#include "printing/bill_print.h"

namespace velmora {

PickingDesk::PickingDesk(Station& station, OrderBoardListener& orders) : m_station(station), m_orders(orders)
{
}

void PickingDesk::refreshOrders()
{
    if (m_refreshOrders)
        m_refreshOrders();
}

bool PickingDesk::boardOpen() const
{
    // Both halves are needed: the board attaches in its constructor but sets the flag to 1 when it
    // is shown, so news arriving in between is dropped.
    return m_board && m_station.PickingBoardOpen == u"1";
}

PickingOutcome PickingDesk::PickingOK(const QString& regdate, const QString& saleNo, const QString& position,
                                      const QString& staffSrl)
{
    const PickingOutcome outcome =
        velmora::PickingOK(m_station.db, *this, regdate, saleNo, position, staffSrl);
    // AlreadyConfirmed clears the rows too, since the lists may still show an order that was
    // confirmed elsewhere.
    if (outcome == PickingOutcome::Confirmed || outcome == PickingOutcome::AlreadyConfirmed) {
        // A confirmed order is no longer open: the board drops it at once (a PDA order a
        // phone confirmed sits in the second list).
        const QString date = regdate.trimmed();
        const qint64 number = saleNo.trimmed().toLongLong();
        m_orders.MasterRowDelete1(date, number);
        m_orders.MasterRowDelete2(date, number);
    }
    return outcome;
}

void PickingDesk::pickingTextsStored()
{
    if (m_textsStored)
        m_textsStored();
}

void PickingDesk::refreshPickingBoard()
{
    if (boardOpen())
        m_board->PickingState();
}

bool PickingDesk::confirmPicking(const QString& regdate, const QString& saleNo, const QString& position,
                                 const QString& staffSrl)
{
    try {
        const PickingOutcome outcome = PickingOK(regdate, saleNo, position, staffSrl);
        return outcome == PickingOutcome::Confirmed || outcome == PickingOutcome::AlreadyConfirmed;
    } catch (const DbError&) {
        return false; // rolled back; the order stays open
    }
}

void PickingDesk::linePicked(const QString& memberSrl, const QString& regdate, const QString& saleNo)
{
    if (boardOpen())
        m_board->PickingFixOK(memberSrl, regdate, saleNo);
}

bool PickingDesk::printOrderSheet(const QString& regdate, const QString& saleNo, int recordState,
                                  int direction)
{
    bool ok = false;
    const qint64 number = saleNo.trimmed().toLongLong(&ok);
    // Empty text or text that is not a whole number prints nothing; a sale number of 0 passes this
    // test.
    if (!ok)
        return false;
    return PickingSMSPrint(m_station, regdate.trimmed(), number, QString::number(recordState),
                           QString::number(direction));
}

} // namespace velmora
