/*
 * Spreads what partners still owe over four age ranges and lays the result out as a printable
 * list. ReadReceivableAging first has the database sum recent deliveries per partner, then walks
 * the partners who owe money and passes balance and sums to AgeBalance, which uses them up from
 * the newest back. The rows and running totals end in one ReceivableAging, sorted so that the
 * oldest debt leads. ReceivableAgingReport only formats that result and takes the same date for
 * its title, so it needs no database.
 */
#include "reports/receivable_aging.h"

#include "core/checked_math.h"
#include "core/database.h"
#include "core/text.h"

#include <QSqlQuery>
#include <algorithm>
#include <map>

namespace velmora {

namespace {

// Adds in place with an overflow check: a sum beyond 64 bits throws instead of wrapping round to a
// wrong total.
void addToAge(qint64& total, qint64 v)
{
    total = addOrThrow(total, v, "receivable total out of range");
}

// Returns a reference so the caller adds straight into the chosen field. Upper limits are
// inclusive: day 30 is still upTo30 and day 31 is upTo60. A delivery dated after today gives a
// negative count and lands in upTo30.
qint64& bucketOf(AgeBuckets& b, qint64 days)
{
    if (days <= 30)
        return b.upTo30;
    if (days <= 60)
        return b.upTo60;
    if (days <= 90)
        return b.upTo90;
    return b.over90;
}

} // namespace

// For a positive balance the four buckets add up to exactly that balance. With 100 owed and
// deliveries of 60 ten days ago and 70 forty-five days ago, 60 goes to upTo30 and the remaining 40
// to upTo60; the other 30 of the older delivery counts as paid. The list must come sorted, since
// the loop trusts its order.
AgeBuckets AgeBalance(qint64 balance, const std::vector<AgedDelivery>& newestFirst, const QDate& today)
{
    AgeBuckets b;
    qint64 left = balance;
    for (const AgedDelivery& d : newestFirst) {
        if (left <= 0)
            break;
        // A zero or negative amount explains no debt; taking it would make the remainder grow
        // instead of shrink.
        if (d.amount <= 0)
            continue;
        const qint64 part = std::min(left, d.amount);
        // A delivery without a valid date is given 91 days, the first count that falls in over90.
        addToAge(bucketOf(b, d.date.isValid() ? d.date.daysTo(today) : 91), part);
        left -= part;
    }
    if (left > 0)
        addToAge(b.over90, left);
    return b;
}

// Works in two steps: the delivery sums by partner, then the partners themselves. Both queries
// keep to a positive total_tab and leave out user_type 1, so the sums read belong to partners the
// second query lists.
ReceivableAging ReadReceivableAging(Database& db, const QDate& today)
{
    db.EnsureConnected();
    ReceivableAging out;
    std::map<qint64, std::vector<AgedDelivery>> deliveries;
    {
        // Only deliveries of the last 90 days can land in a bucket of their own: an older one
        // counts as over 90 days, as does the part of a balance no delivery explains. The
        // balance goes to the newest deliveries first, so each bucket's sum is all it takes:
        // the database adds them up, one row a partner.
        const auto day = [&](int back) { return today.addDays(-back).toString(QStringLiteral("yyyyMMdd")); };
        // The limits are yyyyMMdd texts, whose text order is date order. A delivery exactly 30
        // days old meets the first sum's >= and is kept out of the second by its <, so none is
        // counted twice.
        QSqlQuery q = db.select(QStringLiteral(R"(SELECT s.member_srl,
                SUM(CASE WHEN s.save_regdate >= :va30 THEN s.sale_price ELSE 0 END),
                SUM(CASE WHEN s.save_regdate >= :va60 AND s.save_regdate < :vb30 THEN s.sale_price ELSE 0 END),
                SUM(CASE WHEN s.save_regdate < :vb60 THEN s.sale_price ELSE 0 END)
            FROM "sale_settlement" s JOIN "member" m ON m.member_srl = s.member_srl
            WHERE s.save_regdate >= :vsince AND m.total_tab > 0 AND m.user_type <> 1 AND s.datatype = 0
                  AND s.sale_price > 0
            GROUP BY s.member_srl)"),
                                {{"va30", day(30)},
                                 {"vb30", day(30)},
                                 {"va60", day(60)},
                                 {"vb60", day(60)},
                                 {"vsince", day(90)}});
        while (q.next())
            deliveries[q.value(0).toLongLong()] = {{today, q.value(1).toLongLong()},
                                                   {today.addDays(-31), q.value(2).toLongLong()},
                                                   {today.addDays(-61), q.value(3).toLongLong()}};
    }
    QSqlQuery m =
        db.select(QStringLiteral(R"(SELECT member_srl, user_company, user_tel, total_tab, last_pay_date
                                              FROM "member" WHERE total_tab > 0 AND user_type <> 1)"));
    while (m.next()) {
        ReceivableRow r;
        r.memberSrl = m.value(0).toLongLong();
        r.company = m.value(1).toString().trimmed();
        r.tel = m.value(2).toString().trimmed();
        r.balance = m.value(3).toLongLong();
        r.lastPayDate = m.value(4).toString().trimmed();
        // For a partner without recent deliveries the map yields an empty list, and the whole
        // balance goes to over90.
        r.buckets = AgeBalance(r.balance, deliveries[r.memberSrl], today);
        addToAge(out.totals.upTo30, r.buckets.upTo30);
        addToAge(out.totals.upTo60, r.buckets.upTo60);
        addToAge(out.totals.upTo90, r.buckets.upTo90);
        addToAge(out.totals.over90, r.buckets.over90);
        addToAge(out.balanceTotal, r.balance);
        out.rows.push_back(std::move(r));
    }
    // Compares the buckets from oldest to newest, larger amounts first; the company name decides
    // only when all four are equal.
    std::sort(out.rows.begin(), out.rows.end(), [](const ReceivableRow& a, const ReceivableRow& b) {
        const auto key = [](const ReceivableRow& r) {
            return std::tuple(r.buckets.over90, r.buckets.upTo90, r.buckets.upTo60, r.buckets.upTo30);
        };
        if (key(a) != key(b))
            return key(a) > key(b);
        return a.company < b.company;
    });
    return out;
}

BandReport ReceivableAgingReport(const ReceivableAging& a, const QDate& today)
{
    const Qt::Alignment centre = Qt::AlignHCenter, right = Qt::AlignRight, left = Qt::AlignLeft;
    BandReport r = BandReport::PlainList();
    r.title = {{QStringLiteral("미수금 현황  (") + today.toString(QStringLiteral("yyyy-MM-dd")) +
                    QStringLiteral(" 기준)"),
                {0, 190, centre}}};
    r.titleBold = true;
    // The date stands apart from the amounts: a right-aligned 0 would run into it.
    r.columnHeader = {{QStringLiteral("거래처명"), {0, 44, centre}},
                      {QStringLiteral("전화번호"), {44, 66, centre}},
                      {QStringLiteral("미수금액"), {66, 86, centre}},
                      {QStringLiteral("30일 이하"), {86, 106, centre}},
                      {QStringLiteral("31~60일"), {106, 126, centre}},
                      {QStringLiteral("61~90일"), {126, 146, centre}},
                      {QStringLiteral("90일 초과"), {146, 166, centre}},
                      {QStringLiteral("최종수금일"), {168, 190, centre}}};
    r.headerRules = true;
    // These column edges repeat those of the header above; change both together. Each row pushed
    // below must supply eight cells in this order.
    r.detail = {{0, 44, left},     {44, 66, centre},  {66, 86, right},   {86, 106, right},
                {106, 126, right}, {126, 146, right}, {146, 166, right}, {168, 190, centre}};
    r.pageNumber = {85, 105, centre};
    const QString dash = QStringLiteral("-");
    // Shared by the partner rows and the totals row, so their five amounts stay in the same column
    // order.
    auto amounts = [](const AgeBuckets& b, qint64 balance) {
        return QStringList{FormatThousands(balance), FormatThousands(b.upTo30), FormatThousands(b.upTo60),
                           FormatThousands(b.upTo90), FormatThousands(b.over90)};
    };
    for (const ReceivableRow& row : a.rows)
        r.rows.push_back(QStringList{row.company, row.tel} + amounts(row.buckets, row.balance) +
                         QStringList{FormatDateText(row.lastPayDate, dash)});
    // The totals are an ordinary last detail row, with the phone and last payment cells left
    // empty. It is added even when no partner owes anything.
    r.rows.push_back(QStringList{QStringLiteral("합 계 (%1곳)").arg(a.rows.size()), QString()} +
                     amounts(a.totals, a.balanceTotal) + QStringList{QString()});
    return r;
}

} // namespace velmora
