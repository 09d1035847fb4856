#pragma once
// Receivables by age (미수금 현황): each customer's receivable split by how long ago the
// deliveries it is made of were recorded. Collections and returns pay the oldest
// deliveries first, so what is still owed is the newest deliveries' worth of the balance.

#include "printing/band_report.h"

#include <QDate>
#include <QString>
#include <vector>

namespace velmora {

class Database;

struct AgeBuckets
{
    qint64 upTo30 = 0, upTo60 = 0, upTo90 = 0, over90 = 0; // days since the delivery
    qint64 total() const { return upTo30 + upTo60 + upTo90 + over90; }
};

struct AgedDelivery
{
    QDate date;
    qint64 amount = 0;
};

// Splits the balance over the deliveries, newest first; a balance the deliveries do not
// cover (brought in from before the ledger) counts as over 90 days. Nothing for a balance
// of 0 or less.
AgeBuckets AgeBalance(qint64 balance, const std::vector<AgedDelivery>& newestFirst, const QDate& today);

struct ReceivableRow
{
    qint64 memberSrl = 0;
    QString company, tel, lastPayDate;
    qint64 balance = 0;
    AgeBuckets buckets;
};

struct ReceivableAging
{
    std::vector<ReceivableRow> rows; // oldest money first
    AgeBuckets totals;
    qint64 balanceTotal = 0;
};

// Every customer with a receivable above 0, sorted by the oldest bucket, then the next.
// Throws DbError, or NumberRangeError for a total beyond 64 bits.
ReceivableAging ReadReceivableAging(Database& db, const QDate& today);

// The A4 list: the partners as the window lists them, then the totals row.
BandReport ReceivableAgingReport(const ReceivableAging& aging, const QDate& today);

} // namespace velmora
