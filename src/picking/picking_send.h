#pragma once
// Orders into and out of picking: the send with its next picking number, the change of the
// picking sequence, the picking cancel, and the rows of the picking status board.
//
// Each change runs in one transaction under the picking sequence lock and re-checks the
// order there, so two stations acting at once never give two orders one number, one
// partner two orders in picking, or one order two sends. Each stores its "STS" text for the
// picking system in the same transaction (picking_outbox.h); the caller tells its
// PickingNotice once the change is committed.

#include "core/database.h"

#include <QStringList>
#include <vector>

namespace velmora {

// One more than the highest picking number of the orders in picking; 1 when none is.
qint64 NextPickingNo(Database& db);

enum class PickingSendResult {
    Sent,
    Gone,        // the order is no longer open (nothing found for the partner check)
    PartnerBusy, // the partner has another order in picking
    InPicking    // the order (or the partner's only open row found) is in picking already
};

struct PickingSendOutcome
{
    PickingSendResult result = PickingSendResult::Gone;
    qint64 number = 0; // the picking number given
    QString message;   // "STS0002|..." stored for the picking system
};

// Sends one waiting order of the partner into picking: state 2, the next picking number,
// its lines still to pick marked as such (state 1). Throws DbError after rolling back.
PickingSendOutcome SendOrderToPicking(Database& db, const QString& regdate, qint64 saleNo, qint64 memberSrl);

enum class SequenceResult {
    Changed,
    Unchanged, // the new position is the current one
    Refused,   // the new position is outside 1 ... number of orders in picking
    Gone       // the order is no longer in picking
};

struct SequenceOutcome
{
    SequenceResult result = SequenceResult::Gone;
    int from = 0, to = 0;     // positions
    bool tellPicking = false; // "STS0003^OK$" concerns the first eight positions only
};

// Moves an order in picking to position `newPosition` (1 = first). Positions are counted
// over the stored sequence inside the transaction, not taken from a board that may show
// numbers a cancel left behind; the orders in picking are numbered 1 ... n afterwards.
SequenceOutcome ChangePickingSequence(Database& db, const QString& regdate, qint64 saleNo, int newPosition);

enum class PickingCancelResult { Cancelled, Refused };

// Returns an order in picking with no picked line to the waiting state and stores its
// "STS0023" text. Refused (nothing changed) when it is no longer in picking or a line was
// picked meanwhile.
PickingCancelResult CancelPicking(Database& db, const QString& regdate, qint64 saleNo);
QString PickingCancelText(qint64 memberSrl, const QString& regdate, qint64 saleNo);

// Columns of grdpickingstate.
namespace PickingCol {
enum : int {
    Position = 0,
    MemberSrl = 1,
    Company = 2,
    Regdate = 3,
    SaleNo = 4,
    Picked = 5,
    Slash = 6,
    Lines = 7,
    Count = 8
};
}
QStringList PickingStateHeaders();
QList<int> PickingStateWidths();
// The sale orders in picking in sequence, positions 1, 2, ... with picked and all lines.
std::vector<QStringList> PickingStateRows(Database& db);

} // namespace velmora
