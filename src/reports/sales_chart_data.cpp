/*
 * Computes the daily figures behind the sales charts and the partners with the largest deliveries.
 * One query groups the outbound settlements by day, partner and kind, and a second loads the
 * customers' stored balances. As those balances are the latest ones, the days are walked from the
 * newest back to the first, undoing each day's effect and noting the receivable total on the way.
 * A last query ranks the partners.
 */
#include "reports/sales_chart_data.h"

#include "core/checked_math.h"
#include "core/database.h"
#include "core/text.h"
#include "partners/partner_ledger.h"

#include <QSqlQuery>
#include <algorithm>
#include <map>

namespace velmora {

namespace {

qint64 number(const QVariant& v)
{
    return TextToInt64(v.toString());
}

} // namespace

SalesChartData ReadSalesChartData(Database& db, const QDate& from, const QDate& to, int topCount)
{
    db.EnsureConnected();
    SalesChartData out;
    // A bad or reversed period gives an empty result, not an error.
    if (!from.isValid() || !to.isValid() || to < from)
        return out;
    const QString format = QStringLiteral("yyyyMMdd");
    struct Day
    {
        qint64 deliveries = 0, collections = 0;
        std::map<qint64, qint64> effects; // customer → what the day did to its balance
    };
    std::map<QString, Day> byDay;
    {
        // There is no upper date bound: the walk starts from the stored balances, so movements
        // recorded after the period have to be undone as well.
        QSqlQuery q = db.select(
            QStringLiteral(R"(SELECT save_regdate, member_srl, datatype, SUM(sale_price), SUM(pay_price),
                                     SUM(discount_price)
                              FROM "sale_settlement" WHERE save_regdate >= :vfrom
                              GROUP BY save_regdate, member_srl, datatype)"),
            {{"vfrom", from.toString(format)}});
        while (q.next()) {
            // Keys in yyyyMMdd form sort as text in date order, which the reverse walk relies on.
            Day& d = byDay[q.value(0).toString().trimmed()];
            const qint64 datatype = q.value(2).toLongLong();
            const qint64 amount = number(q.value(3)), pay = number(q.value(4)), discount = number(q.value(5));
            // Kind 1, a return, adds to neither bar but still enters the effects below, as every
            // kind does.
            if (datatype == 2)
                d.collections = addOrThrow(d.collections, pay);
            else if (datatype != 1)
                d.deliveries = addOrThrow(d.deliveries, amount);
            qint64& effect = d.effects[q.value(1).toLongLong()];
            effect = addOrThrow(effect, SettlementEffect(datatype, amount, pay, discount));
        }
    }
    // Each customer's balance walked back from the stored one. A customer in credit owes
    // nothing, so the line sums the balances above 0, as 미수금 현황 does.
    std::map<qint64, qint64> balances;
    qint64 receivable = 0;
    {
        QSqlQuery m =
            db.select(QStringLiteral(R"(SELECT member_srl, total_tab FROM "member" WHERE user_type <> 1)"));
        while (m.next()) {
            const qint64 b = number(m.value(1));
            balances[m.value(0).toLongLong()] = b;
            if (b > 0)
                receivable = addOrThrow(receivable, b);
        }
    }
    // Takes one day back out of the balances and adjusts the total by the change in the positive
    // part. A balance of 300 after an effect of 500 was -200 before, so the total falls by 300,
    // not 500.
    const auto undo = [&balances, &receivable](const Day& day) {
        for (const auto& [member, effect] : day.effects) {
            const auto it = balances.find(member);
            if (it == balances.end())
                continue; // a supplier's purchase from us: not a customer's receivable
            const qint64 before = addOrThrow(it->second, -effect);
            receivable =
                addOrThrow(receivable, std::max<qint64>(before, 0) - std::max<qint64>(it->second, 0));
            it->second = before;
        }
    };
    const QString last = to.toString(format);
    for (auto it = byDay.rbegin(); it != byDay.rend() && it->first > last; ++it)
        undo(it->second);
    std::vector<DaySales> reversed;
    // The total is copied before the day is undone, so it stands for the end of that day. A quiet
    // day undoes nothing, so the day before it shows the same total.
    for (QDate d = to; d >= from; d = d.addDays(-1)) {
        const auto it = byDay.find(d.toString(format));
        DaySales s{d, 0, 0, receivable};
        if (it != byDay.end()) {
            s.deliveries = it->second.deliveries;
            s.collections = it->second.collections;
            undo(it->second);
        }
        reversed.push_back(s);
    }
    out.days.assign(reversed.rbegin(), reversed.rend());

    QSqlQuery t =
        db.select(QStringLiteral(R"(SELECT s.member_srl, MAX(m.user_company), SUM(s.sale_price) AS amount
                                              FROM "sale_settlement" s LEFT JOIN "member" m ON m.member_srl = s.member_srl
                                              WHERE s.datatype = 0 AND s.save_regdate BETWEEN :vfrom AND :vto
                                              GROUP BY s.member_srl
                                              ORDER BY amount DESC, s.member_srl)"),
                  {{"vfrom", from.toString(format)}, {"vto", last}});
    // The cut is made here, not in the query; a topCount of 0 or less gives no partners.
    while (t.next() && int(out.topPartners.size()) < topCount) {
        const QString company = t.value(1).toString().trimmed();
        out.topPartners.push_back({t.value(0).toLongLong(),
                                   t.value(1).isNull() ? QStringLiteral("삭제된 거래처") : company,
                                   number(t.value(2))});
    }
    return out;
}

} // namespace velmora
