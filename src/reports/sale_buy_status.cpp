/*
 * Lists purchases and sales of a period as one time-ordered list, though they sit in two tables.
 * Each side is read in its own sorted query, parked in a queue of the cursor, and the two queues
 * are merged one row at a time. The cursor is the only state between pages, so it must be used
 * with the filter it was started with. The totals come either from the rows of a full read or from
 * a grouped query, and both go through the same WHERE text, which keeps them about the same
 * records.
 */
#include "reports/sale_buy_status.h"

#include "core/checked_math.h"
#include "core/database.h"
#include "core/text.h"

#include <QSqlQuery>
#include <algorithm>
#include <deque>

namespace velmora {

namespace {

// Throws instead of wrapping past 64 bits; `what` becomes the error's text, so each caller names
// its own total.
qint64 checkedSum(qint64 a, qint64 b, const char* what)
{
    const std::optional<qint64> s = addChecked(a, b);
    if (!s)
        throw NumberRangeError(what);
    return *s;
}

// The filter's conditions on one side's master rows (t) and their partner (m).
QString sideWhere(const SaleBuyFilter& f, bool purchase, Params& p)
{
    // Dates are compared as YYYYMMDD text, whose alphabetical order is also calendar order, and
    // BETWEEN includes both ends.
    QString where = QStringLiteral("t.delivery_state > 2 AND t.delivery_date BETWEEN :vfrom AND :vto");
    p.insert(QStringLiteral("vfrom"), f.from);
    p.insert(QStringLiteral("vto"), f.to);
    // The filter's 0 and 1 are compared directly with the type column, where 1 is a return.
    // Another value, such as the default 2, adds no condition and lets both through.
    if (f.recordKind == 0 || f.recordKind == 1) {
        where += purchase ? QStringLiteral(" AND t.buy_type = :vtype")
                          : QStringLiteral(" AND t.sale_type = :vtype");
        p.insert(QStringLiteral("vtype"), f.recordKind);
    }
    // A record without a member row has a NULL company after the LEFT JOIN. It is listed when
    // there is no keyword, but LIKE is not true for NULL, so a keyword drops it.
    if (!f.keyword.trimmed().isEmpty()) {
        where += QStringLiteral(" AND m.user_company LIKE :vkeyword ESCAPE '\\'");
        p.insert(QStringLiteral("vkeyword"), Database::likePattern(f.keyword.trimmed()));
    }
    return where;
}

// Up to `limit` rows of one side after `after` (all when negative), in the list's order.
std::vector<SaleBuyRow> readSide(Database& db, const SaleBuyFilter& f, bool purchase, const SaleBuyRow* after,
                                 qint64 limit)
{
    Params p;
    QString where = sideWhere(f, purchase, p);
    const QString no = purchase ? QStringLiteral("t.buy_no") : QStringLiteral("t.sale_no");
    // Compares the key as one tuple: a later column counts only when the earlier ones are equal.
    // The columns must stay the same, in the same order, as in ORDER BY, or pages would skip or
    // repeat rows. The number comes last to separate records that share date, time and regdate.
    if (after) {
        where += QStringLiteral(" AND (t.delivery_date, t.delivery_time, t.regdate, %1) > (:vkdate, :vktime, "
                                ":vkregdate, :vkno)")
                     .arg(no);
        p.insert(QStringLiteral("vkdate"), after->deliveryDate);
        p.insert(QStringLiteral("vktime"), after->deliveryTime);
        p.insert(QStringLiteral("vkregdate"), after->regdate);
        p.insert(QStringLiteral("vkno"), after->number);
    }
    QString tail;
    // A negative limit adds no LIMIT clause at all and so reads the side to its end.
    if (limit >= 0) {
        tail = QStringLiteral(" LIMIT :vlimit");
        p.insert(QStringLiteral("vlimit"), limit);
    }
    // Purchases put constants where sales have their own columns, so both sides can be read below
    // by the same positions. The 2 becomes the order type, which OrderWayText shows as "수동".
    const QString columns =
        purchase ? QStringLiteral("t.buy_no, t.buy_name, t.buy_price, t.buy_type, 2, 0, '', ''")
                 : QStringLiteral(
                       "t.sale_no, t.sale_name, t.delivery_price, t.sale_type, t.order_type, t.delivery_no, "
                       "t.factory_type, t.discount_check");
    // All five pieces go in with one arg call, which does not look for markers inside the text it
    // has just inserted. Filter values are not among them; they travel as bound parameters in p.
    QSqlQuery q =
        db.select(QStringLiteral(R"(SELECT %1, t.regdate, t.regtime, t.delivery_date, t.delivery_time,
               t.member_srl, t.delivery_state, m.user_company, m.user_level, l.name
        FROM "%2" t
        LEFT JOIN "member" m ON m.member_srl = t.member_srl
        LEFT JOIN "member_level" l ON l.member_level_srl = m.user_level AND l.user_type = m.user_type
        WHERE %3 ORDER BY t.delivery_date, t.delivery_time, t.regdate, %4%5)")
                      .arg(columns, purchase ? QStringLiteral("buy_master") : QStringLiteral("sale_master"),
                           where, no, tail),
                  p);
    std::vector<SaleBuyRow> out;
    while (q.next()) {
        SaleBuyRow r;
        r.purchase = purchase;
        r.number = q.value(0).toLongLong();
        r.name = q.value(1).toString().trimmed();
        r.amount = q.value(2).toLongLong();
        r.type = q.value(3).toLongLong();
        r.orderType = q.value(4).toLongLong();
        r.deliveryNo = q.value(5).toLongLong();
        r.factoryType = q.value(6).toString().trimmed();
        r.discountCheck = q.value(7).toString().trimmed();
        r.regdate = q.value(8).toString();
        r.regtime = q.value(9).toString().trimmed();
        r.deliveryDate = q.value(10).toString();
        r.deliveryTime = q.value(11).toString();
        r.memberSrl = q.value(12).toLongLong();
        r.deliveryState = q.value(13).toLongLong();
        r.company = q.value(14).toString().trimmed();
        r.userLevel = q.value(15).toLongLong();
        r.levelName = q.value(16).toString().trimmed();
        out.push_back(r);
    }
    return out;
}

// The list's order: delivery date and time, purchases before sales at the same moment.
bool listsBefore(const SaleBuyRow& a, const SaleBuyRow& b)
{
    // Rows still waiting in the queues carry their padding, so it is trimmed here to keep it from
    // deciding the order between two tables.
    const QString ad = a.deliveryDate.trimmed(), bd = b.deliveryDate.trimmed();
    if (ad != bd)
        return ad < bd;
    const QString at = a.deliveryTime.trimmed(), bt = b.deliveryTime.trimmed();
    if (at != bt)
        return at < bt;
    // Two rows of the same side give false both ways, so neither comes before the other. The merge
    // passes the sale as `a`, so a tie gives false there and the purchase goes first.
    return a.purchase && !b.purchase;
}

} // namespace

// Starts from a fresh cursor with a negative count, so both sides are read completely and the
// totals can be summed from the rows in memory.
SaleBuyList ReadSaleBuy(Database& db, const SaleBuyFilter& filter)
{
    SaleBuyList list;
    SaleBuyCursor cursor;
    list.rows = ReadSaleBuyPage(db, filter, cursor, -1);
    SaleBuyTotals& t = list.totals;
    for (const SaleBuyRow& r : list.rows) {
        // Only type 1 goes to a return total; other types go to the normal one. Returns are kept
        // apart and not subtracted.
        qint64& total =
            r.purchase ? (r.type == 1 ? t.inReturn : t.inTotal) : (r.type == 1 ? t.outReturn : t.outTotal);
        total = checkedSum(total, r.amount, "status total out of range");
    }
    return list;
}

// First tops up each side's queue, then merges. No row is handed out before both sides were read,
// so a database error leaves rows already queued in place.
std::vector<SaleBuyRow> ReadSaleBuyPage(Database& db, const SaleBuyFilter& filter, SaleBuyCursor& cursor,
                                        qint64 count)
{
    struct Side
    {
        bool purchase;
        bool wanted;
        SaleBuyCursor::Side& state;
    };
    Side sides[] = {{true, filter.counterpart != 2, cursor.in}, {false, filter.counterpart != 1, cursor.out}};
    for (Side& side : sides) {
        SaleBuyCursor::Side& st = side.state;
        // An excluded side counts as finished; otherwise atEnd would stay false for a one-sided
        // list.
        if (!side.wanted)
            st.done = true;
        if (st.done || (count >= 0 && qint64(st.waiting.size()) >= count))
            continue;
        // The whole page could come from one side, so each queue is filled up to `count`. With a
        // count of 1000 and 300 purchases waiting, 700 more are read. The merge therefore cannot
        // run a queue dry in mid-page while its table still has rows.
        const qint64 wanted = count < 0 ? -1 : count - qint64(st.waiting.size());
        std::vector<SaleBuyRow> rows =
            readSide(db, filter, side.purchase, st.read > 0 ? &st.last : nullptr, wanted);
        // Fewer rows than asked for proves the end. A side that ends exactly on the limit is not
        // marked yet: the next read returns nothing and marks it, so one last page can be empty.
        if (wanted < 0 || qint64(rows.size()) < wanted)
            st.done = true;
        // Must come before the loop below, which moves the rows out. An empty read keeps the
        // previous key.
        if (!rows.empty())
            st.last = rows.back();
        st.read += qint64(rows.size());
        for (SaleBuyRow& r : rows)
            st.waiting.push_back(std::move(r));
    }
    // Keys go back to the database as read (padded text compares as stored); the rows
    // handed out are trimmed.
    std::vector<SaleBuyRow> out;
    std::deque<SaleBuyRow>& in = cursor.in.waiting;
    std::deque<SaleBuyRow>& sold = cursor.out.waiting;
    while ((count < 0 || qint64(out.size()) < count) && (!in.empty() || !sold.empty())) {
        const bool purchaseFirst = sold.empty() || (!in.empty() && !listsBefore(sold.front(), in.front()));
        std::deque<SaleBuyRow>& from = purchaseFirst ? in : sold;
        SaleBuyRow r = std::move(from.front());
        from.pop_front();
        r.regdate = r.regdate.trimmed();
        r.deliveryDate = r.deliveryDate.trimmed();
        r.deliveryTime = r.deliveryTime.trimmed();
        out.push_back(std::move(r));
    }
    return out;
}

// Lets the database add up the whole list, so totals are available while only a page of rows has
// been read.
SaleBuyTotals ReadSaleBuyTotals(Database& db, const SaleBuyFilter& filter)
{
    SaleBuyTotals t;
    for (const bool purchase : {true, false}) {
        if ((purchase && filter.counterpart == 2) || (!purchase && filter.counterpart == 1))
            continue;
        Params p;
        const QString where = sideWhere(filter, purchase, p);
        const QString type = purchase ? QStringLiteral("t.buy_type") : QStringLiteral("t.sale_type");
        // The member join is needed even though no member column is selected, because the keyword
        // condition refers to m.
        QSqlQuery q = db.select(
            QStringLiteral(R"(SELECT %1, CAST(SUM(%2) AS BIGINT) FROM "%3" t
                              LEFT JOIN "member" m ON m.member_srl = t.member_srl WHERE %4 GROUP BY %1)")
                .arg(type, purchase ? QStringLiteral("t.buy_price") : QStringLiteral("t.delivery_price"),
                     purchase ? QStringLiteral("buy_master") : QStringLiteral("sale_master"), where),
            p);
        while (q.next()) {
            const bool isReturn = q.value(0).toLongLong() == 1;
            qint64& total =
                purchase ? (isReturn ? t.inReturn : t.inTotal) : (isReturn ? t.outReturn : t.outTotal);
            // Adds rather than assigns, since several type groups other than 1 may end in the same
            // total.
            total = checkedSum(total, q.value(1).toLongLong(), "status total out of range");
        }
    }
    return t;
}

QString OrderWayText(qint64 orderType)
{
    switch (orderType) {
    case 0:
        return QStringLiteral("포스");
    case 1:
        return QStringLiteral("웹");
    case 3:
        return QStringLiteral("PDA");
    default:
        return QStringLiteral("수동");
    }
}

SaleBuyLines ReadSaleBuyLines(Database& db, const QString& regdate, qint64 number, bool purchase)
{
    SaleBuyLines result;
    // Without a usable key the result is empty, with a total of 0, and no query is sent.
    if (TextToInt64(regdate) == 0 || number == 0)
        return result;
    QSqlQuery q =
        db.select(QStringLiteral(R"(SELECT goods_srl, goods_name, standard_size, order_price, ball_in_ea,
               box_in_ea, order_quantity, delivery_price, delivery_quantity
        FROM "%1" WHERE regdate = :vregdate AND %2 = :vno ORDER BY detail_no, goods_srl)")
                      .arg(purchase ? QStringLiteral("buy_detail") : QStringLiteral("sale_detail"),
                           purchase ? QStringLiteral("buy_no") : QStringLiteral("sale_no")),
                  {{"vregdate", regdate}, {"vno", number}});
    while (q.next()) {
        SaleBuyLine l;
        l.goodsSrl = q.value(0).toLongLong();
        l.goodsName = q.value(1).toString().trimmed();
        l.standardSize = q.value(2).toString().trimmed();
        l.orderPrice = q.value(3).toLongLong();
        l.ballInEa = q.value(4).toLongLong();
        l.boxInEa = q.value(5).toLongLong();
        l.orderQuantity = q.value(6).toLongLong();
        l.deliveryPrice = q.value(7).toLongLong();
        l.deliveryQuantity = q.value(8).toLongLong();
        // The two products can differ. For 10 pieces delivered at 450 and ordered at 500, the
        // line's amount is 4500 while the total grows by 5000, so the total need not equal the sum
        // of the amounts.
        const std::optional<qint64> amount = mulChecked(l.deliveryQuantity, l.deliveryPrice);
        // The footer prices the delivered pieces at the order price.
        const std::optional<qint64> atOrderPrice = mulChecked(l.deliveryQuantity, l.orderPrice);
        // One product out of range abandons the whole record; lines already collected are not
        // returned.
        if (!amount || !atOrderPrice)
            throw NumberRangeError("line amount out of range");
        l.amount = *amount;
        result.total = checkedSum(result.total, *atOrderPrice, "lines total out of range");
        result.lines.push_back(l);
    }
    return result;
}

} // namespace velmora
