#pragma once
// Collections from customers and payments to suppliers: the ledger of a period and the
// recording of money received or paid against the partner's balance.

#include "core/database.h"

#include <QDate>
#include <QStringList>
#include <optional>
#include <vector>

namespace velmora {

// Columns of the ledger grid grdsettlement.
namespace SettlementCol {
enum : int {
    Date = 0,
    Time = 1,
    OrderNo = 2,
    TradePrice = 3,
    PayPrice = 4,
    DiscountPrice = 5,
    EndTotalTab = 6,
    DataType = 7,
    StaffName = 8,
    Count = 9
};
}

QStringList SettlementHeaders();
QList<int> SettlementWidths();

// Suppliers (kind "1") keep the purchase ledger, everyone else the sales ledger.
inline bool isSupplierKind(const QString& kind)
{
    return kind.trimmed() == u"1";
}

struct LedgerFilter
{
    qint64 memberSrl = 0;
    QString kind;     // "1": supplier
    int dataType = 6; // below 6: only rows of that kind
    QDate from, to;   // compared on regdate, both included
};

std::vector<QStringList> LedgerRows(Database& db, const LedgerFilter& filter);

struct PartnerBalance
{
    QString company, tel;
    qint64 totalTab = 0;
};
std::optional<PartnerBalance> LoadBalance(Database& db, qint64 memberSrl);

enum class CollectionOutcome {
    Nothing,        // amount and discount both 0
    Negative,       // a negative amount or discount
    NoPartner,      // the partner is gone
    BalanceChanged, // the stored balance is no longer the one shown
    ExceedsBalance, // amount + discount above the balance
    Saved
};

struct CollectionRequest
{
    qint64 memberSrl = 0;
    QString kind;
    qint64 shownBalance = 0;
    qint64 amount = 0, discount = 0;
    qint64 staffSrl = 0;
    QString staffName;
};

struct CollectionResult
{
    CollectionOutcome outcome = CollectionOutcome::Nothing;
    qint64 storedBalance = 0; // what the database held when it was checked
};

// Writes the ledger row and lowers the balance in one transaction, under the lock every
// writer of the partner's balance holds, with before/after values read there.
// Throws DbError after rolling back.
CollectionResult RecordCollection(Database& db, const CollectionRequest& req);

// "상호(from~to)kind.csv" with every character a file name may not hold removed.
QString LedgerExportName(const QString& company, const QDate& from, const QDate& to, const QString& kindName);

} // namespace velmora
