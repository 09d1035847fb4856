#pragma once
// The inbound and outbound status: completed deliveries (sale_master) and purchases
// (buy_master) of a period with four totals, and the lines of one record. A row's side
// comes from the table it was read from, never from the partner's kind.

#include <QString>
#include <deque>
#include <vector>

namespace velmora {

class Database;

struct SaleBuyFilter
{
    QString from, to;    // delivery dates YYYYMMDD, both included
    int counterpart = 0; // 0 both, 1 purchases only ("입고처"), 2 sales only ("출고처")
    int recordKind = 2;  // 0 deliveries and purchases, 1 returns, 2 all
    QString keyword{};   // partner name prefix
};

struct SaleBuyRow
{
    bool purchase = false;
    qint64 number = 0; // sale_no or buy_no
    QString regdate, regtime, deliveryDate, deliveryTime;
    QString company, name, levelName;
    qint64 amount = 0;
    qint64 memberSrl = 0;
    qint64 type = 0; // sale_type or buy_type: 1 a return
    qint64 orderType = 2;
    qint64 userLevel = 0;
    qint64 deliveryState = 0;
    QString factoryType, discountCheck;
    qint64 deliveryNo = 0;
};

struct SaleBuyTotals
{
    qint64 outTotal = 0, outReturn = 0, inTotal = 0, inReturn = 0;
};

struct SaleBuyList
{
    std::vector<SaleBuyRow> rows; // by delivery date and time
    SaleBuyTotals totals;
};

// The whole list and its totals. Throws DbError, or NumberRangeError when a total leaves
// 64 bits.
SaleBuyList ReadSaleBuy(Database& db, const SaleBuyFilter& filter);

// Where a paged list stands: per side, the last row read (the next page starts after it)
// and the rows read but not yet handed out.
struct SaleBuyCursor
{
    struct Side
    {
        SaleBuyRow last;
        qint64 read = 0;
        bool done = false;
        std::deque<SaleBuyRow> waiting;
    };
    Side in, out;
    bool atEnd() const { return in.done && out.done && in.waiting.empty() && out.waiting.empty(); }
};

// The next `count` rows of the list (all that are left when negative), in its order; each
// side reads only as far as the page needs. Throws DbError.
std::vector<SaleBuyRow> ReadSaleBuyPage(Database& db, const SaleBuyFilter& filter, SaleBuyCursor& cursor,
                                        qint64 count);

// The four totals of the whole list, summed by the database. Throws DbError, or
// NumberRangeError when a total leaves 64 bits.
SaleBuyTotals ReadSaleBuyTotals(Database& db, const SaleBuyFilter& filter);

// "포스", "웹", "PDA" or "수동".
QString OrderWayText(qint64 orderType);

struct SaleBuyLine
{
    qint64 goodsSrl = 0;
    QString goodsName, standardSize;
    qint64 orderPrice = 0, ballInEa = 0, boxInEa = 0, orderQuantity = 0, deliveryPrice = 0,
           deliveryQuantity = 0;
    qint64 amount = 0; // delivered quantity × delivery price
};

struct SaleBuyLines
{
    std::vector<SaleBuyLine> lines;
    qint64 total = 0; // the delivered quantities at the order price
};

// Lines of one record by detail number. Throws DbError or NumberRangeError.
SaleBuyLines ReadSaleBuyLines(Database& db, const QString& regdate, qint64 number, bool purchase);

} // namespace velmora
