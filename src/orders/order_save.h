#pragma once
// Storing and cancelling the order of the order entry window: a changed open order, a new
// outbound order, or a return stored at once as delivered.

#include "core/database.h"
#include "orders/order_lines.h"

#include <QList>
#include <QString>
#include <optional>

namespace velmora {

struct Station;
class OrderBoardListener;

// What a loaded order held when the window read it: compared inside the saving
// transaction, so a line a device added meanwhile is never overwritten.
struct StoredLine
{
    qint64 goodsSrl = 0, quantity = 0, price = 0;
    friend bool operator==(const StoredLine&, const StoredLine&) = default;
};
struct OrderSnapshot
{
    qint64 total = 0;
    QList<StoredLine> lines; // by goods number
    friend bool operator==(const OrderSnapshot&, const OrderSnapshot&) = default;
};

struct SaleOrder
{
    qint64 memberSrl = 0;
    QString discountCheck, factoryType;
    qint64 saleType = 0; // 0 outbound, 1 return
    QString orderCode;   // regdate + number of a loaded order; empty for a new one
    QList<SaleLine> lines;
    // The loaded order as it was read; a change is stored only while it still reads so.
    std::optional<OrderSnapshot> loaded;
};

enum class SaveOutcome {
    Invalid,          // no partner, no line, or a line without goods: nothing stored
    AlreadyProcessed, // the loaded order was confirmed, sent or cancelled elsewhere
    ChangedElsewhere, // a device or another station changed the loaded order: nothing stored
    TooLarge,         // a line or the total beyond its limit (SaveResult::breach): nothing stored
    Changed,
    AddedOutbound,
    StoredReturn
};

struct SaveResult
{
    SaveOutcome outcome = SaveOutcome::Invalid;
    QString regdate;
    qint64 saleNo = 0;
    qint64 total = 0;
    OrderSnapshot stored; // what a changed or new open order holds now
    LimitBreach breach;   // for TooLarge
};

// The first line's goods name, followed by "외 " n-1 "건" for more lines.
QString SaleNameOf(const QList<SaleLine>& lines);

// The open order's total and lines as stored now.
OrderSnapshot ReadOrderSnapshot(Database& db, const QString& regdate, qint64 saleNo);

// Stores the order in one transaction and then tells the board (list by ActiveMaster for a
// changed order, list 1 for a new outbound order). Throws DbError after rolling back.
SaveResult SaveSaleOrder(Station& station, OrderBoardListener& board, const SaleOrder& order);

// The audit row of a change ('u') or deletion ('d') of an open order, stamped with the
// server's date and time, inside the caller's transaction.
void WriteOrderLog(Database& db, const QString& regdate, const QString& regtime, qint64 saleNo, const QString& gubun,
                   const QString& title, const QString& note, qint64 staffSrl, const QString& staffName);

enum class SaleCancelResult { Cancelled, AlreadyProcessed };

// Deletes the loaded open order with its audit row, then removes it from the active list.
// Throws DbError after rolling back.
SaleCancelResult CancelSaleOrder(Station& station, OrderBoardListener& board, const QString& orderCode);

} // namespace velmora
