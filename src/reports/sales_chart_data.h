#pragma once
// The figures behind the daily report's charts: deliveries and collections per day of
// the period with the customers' receivable total at the end of each day, and the
// partners with the largest deliveries. Widget-free, so tests read the values.

#include <QDate>
#include <QString>
#include <vector>

namespace velmora {

class Database;

struct DaySales
{
    QDate day;
    qint64 deliveries = 0;  // sale_price of the day's deliveries (datatype 0)
    qint64 collections = 0; // pay_price of the day's collections
    qint64 receivable = 0;  // the customers' balances above 0 at the end of the day
};

struct PartnerSales
{
    qint64 memberSrl = 0;
    QString company;
    qint64 deliveries = 0;
};

struct SalesChartData
{
    std::vector<DaySales> days; // every day of the period, also the quiet ones
    std::vector<PartnerSales> topPartners;
};

// Days by the date each movement was recorded (save_regdate). The receivable line walks
// each customer's stored balance back over what was recorded after each day and sums the
// balances above 0, so it ends at today's total of 미수금 현황.
// Throws DbError, or NumberRangeError for a sum beyond 64 bits.
SalesChartData ReadSalesChartData(Database& db, const QDate& from, const QDate& to, int topCount = 10);

} // namespace velmora
