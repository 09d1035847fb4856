#include "reports/sales_chart_data.h"

#include "core/checked_math.h"
#include "core/database.h"
#include "core/text.h"
#include "partners/partner_ledger.h"

#include <QSqlQuery>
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
    if (!from.isValid() || !to.isValid() || to < from)
        return out;
    const QString format = QStringLiteral("yyyyMMdd");
    struct Day
    {
        qint64 deliveries = 0, collections = 0, effect = 0;
    };
    std::map<QString, Day> byDay;
    {
        QSqlQuery q =
            db.select(QStringLiteral(R"(SELECT save_regdate, datatype, SUM(sale_price), SUM(pay_price),
                                                         SUM(discount_price)
                                                  FROM "sale_settlement" WHERE save_regdate >= :vfrom
                                                  GROUP BY save_regdate, datatype)"),
                      {{"vfrom", from.toString(format)}});
        while (q.next()) {
            Day& d = byDay[q.value(0).toString().trimmed()];
            const qint64 datatype = q.value(1).toLongLong();
            const qint64 amount = number(q.value(2)), pay = number(q.value(3)), discount = number(q.value(4));
            if (datatype == 2)
                d.collections = addOrThrow(d.collections, pay);
            else if (datatype != 1)
                d.deliveries = addOrThrow(d.deliveries, amount);
            d.effect = addOrThrow(d.effect, SettlementEffect(datatype, amount, pay, discount));
        }
    }
    qint64 receivable = number(db.QueryValue(
        QStringLiteral(R"(SELECT COALESCE(SUM(total_tab), 0) FROM "member" WHERE user_type <> 1)"), {},
        QStringLiteral("0")));
    // Walk back from now: the total at the end of a day is today's less what came after it.
    const QString last = to.toString(format);
    for (auto it = byDay.rbegin(); it != byDay.rend() && it->first > last; ++it)
        receivable = addOrThrow(receivable, -it->second.effect);
    std::vector<DaySales> reversed;
    for (QDate d = to; d >= from; d = d.addDays(-1)) {
        const auto it = byDay.find(d.toString(format));
        DaySales s{d, 0, 0, receivable};
        if (it != byDay.end()) {
            s.deliveries = it->second.deliveries;
            s.collections = it->second.collections;
            receivable = addOrThrow(receivable, -it->second.effect);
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
    while (t.next() && int(out.topPartners.size()) < topCount) {
        const QString company = t.value(1).toString().trimmed();
        out.topPartners.push_back({t.value(0).toLongLong(),
                                   t.value(1).isNull() ? QStringLiteral("삭제된 거래처") : company,
                                   number(t.value(2))});
    }
    return out;
}

} // namespace velmora
