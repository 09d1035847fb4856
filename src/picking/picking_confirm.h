#pragma once
// Confirmation of an order: the open order becomes a delivered one in one transaction,
// with its lines costed from the oldest purchase lots, stock changed, the settlement row
// written and the partner's receivable changed. PickingOK confirms a picked order (the
// status board, a picking phone); PickingPDAOK completes an order taken by PDA.
//
// Both lock the open order inside the transaction and re-check it there, so two stations
// (or a station and a phone) confirming the same order give one delivery. Locks are taken
// in one order everywhere: picking sequence, order row, goods rows by number with their
// lots, partner row, settlement key.

#include "core/database.h"

namespace velmora {

class OrderBoardListener;
class PickingNotice;

enum class PickingOutcome {
    Confirmed,        // delivered now
    AlreadyConfirmed, // no longer open, and found among the delivered orders
    NotConfirmed      // not open and not delivered, a sale not in picking, or no order named
};

// Confirms a picked order (or a return) for the staff member `staffSrl`, whose name is
// looked up. "STS0010^OK$" goes to the picking system and the status board reloads unless
// nothing was named or the order could not be locked as it was read. Throws DbError after
// rolling back; nothing is then sent.
PickingOutcome PickingOK(Database& db, PickingNotice& notice, const QString& regdate, const QString& saleNo,
                         const QString& position, const QString& staffSrl);

// Completes an order taken by PDA for the logged-in staff member; the order leaves the PDA
// list (MasterRowDelete2) when it was confirmed now or is no longer open. Throws DbError
// after rolling back.
PickingOutcome PickingPDAOK(Database& db, OrderBoardListener& board, const QString& regdate,
                            const QString& saleNo, const QString& staffSrl, const QString& staffName);

// Unit cost of n pieces of a goods item taken from its oldest purchase lots, which are
// lowered; pieces beyond the lots cost the item's purchase price. Inside a transaction.
qint64 OldestLotCost(Database& db, qint64 goodsSrl, qint64 pieces);

} // namespace velmora
