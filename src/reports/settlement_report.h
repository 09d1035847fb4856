#pragma once
// The daily report: the settlement records of a period (every delivery, return and
// payment that moved a receivable or payable), their six totals, and the A4 list.

#include "printing/band_report.h"

#include <QString>
#include <vector>

namespace velmora {

class Database;

struct SettlementFilter
{
    QString from, to;     // YYYYMMDD, both included
    bool inbound = false; // buy_settlement instead of sale_settlement
    QString keyword;      // partner name prefix
    QString datatype;     // empty: every kind
    QString group;        // empty: every partner group
    qint64 memberSrl = 0; // > 0: this partner only, the other filters left out
};

struct SettlementRow
{
    qint64 memberSrl = 0;
    QString company, regdate, regtime;
    qint64 totalTab = 0, price = 0, payPrice = 0, discountPrice = 0, endTotalTab = 0;
    qint64 datatype = 0;
    qint64 officemanSrl = 0;
    QString officemanName;
    qint64 settlementSrl = 0;
    QString side; // "1" inbound, "2" outbound
};

struct SettlementTotals
{
    qint64 outSale = 0, outReturn = 0, outSettle = 0, inBuy = 0, inReturn = 0, inSettle = 0;
};

// "결제", "반품" or "거래".
QString SettlementKindText(qint64 datatype);

// Records written (save_regdate) in the period, by save date and time. Throws DbError.
std::vector<SettlementRow> ReadSettlements(Database& db, const SettlementFilter& filter);
// Throws NumberRangeError when a total leaves 64 bits.
SettlementTotals SumSettlements(const std::vector<SettlementRow>& rows);

// The A4 list: records of the period by their business date (regdate), newest record
// first; the partner filter does not apply. Throws DbError.
std::vector<SettlementRow> ReadSettlementPrint(Database& db, const SettlementFilter& filter);
// title: "from~to 일보 현황". Throws NumberRangeError for a page sum beyond 64 bits.
BandReport SettlementReport(const std::vector<SettlementRow>& rows, const QString& title);

} // namespace velmora
