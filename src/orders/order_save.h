#pragma once
// Storing and cancelling the order of the order entry window: a changed open order, a new
// outbound order, or a return stored at once as delivered.

#include "core/database.h"

#include <QList>
#include <QString>

namespace velmora {

struct Station;
class OrderBoardListener;

struct SaleLine
{
    qint64 goodsSrl = 0;
    QString goodsName, standardSize;
    qint64 price = 0;
    qint64 cases = 0, packs = 0, pieces = 0;
    qint64 ballInEa = 0, boxInEa = 0;
    QString eaBarcode, unit, deliveryUnit;
    qint64 deliveryEa = 1;
    qint64 standardPrice = 0;

    qint64 quantity() const { return packs * ballInEa + pieces + cases * boxInEa; }
    qint64 amount() const { return quantity() * price; }
};

struct SaleOrder
{
    qint64 memberSrl = 0;
    QString discountCheck, factoryType;
    qint64 saleType = 0; // 0 outbound, 1 return
    QString orderCode;   // regdate + number of a loaded order; empty for a new one
    QList<SaleLine> lines;
};

enum class SaveOutcome {
    Invalid,          // no partner, no line, or a line without goods: nothing stored
    AlreadyProcessed, // the loaded order was confirmed, sent or cancelled elsewhere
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
};

// The first line's goods name, followed by "외 " n-1 "건" for more lines.
QString SaleNameOf(const QList<SaleLine>& lines);
qint64 SaleTotalOf(const QList<SaleLine>& lines);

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
