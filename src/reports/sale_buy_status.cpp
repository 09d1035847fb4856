#include "reports/sale_buy_status.h"

#include "core/checked_math.h"
#include "core/database.h"
#include "core/text.h"

#include <QSqlQuery>
#include <algorithm>

namespace velmora {

namespace {

qint64 checkedSum(qint64 a, qint64 b, const char* what)
{
    const std::optional<qint64> s = addChecked(a, b);
    if (!s)
        throw NumberRangeError(what);
    return *s;
}

void readSide(Database& db, const SaleBuyFilter& f, bool purchase, std::vector<SaleBuyRow>& out)
{
    QString where = QStringLiteral("t.delivery_state > 2 AND t.delivery_date BETWEEN :vfrom AND :vto");
    Params p{{"vfrom", f.from}, {"vto", f.to}};
    if (f.recordKind == 0 || f.recordKind == 1) {
        where += purchase ? QStringLiteral(" AND t.buy_type = :vtype")
                          : QStringLiteral(" AND t.sale_type = :vtype");
        p.insert(QStringLiteral("vtype"), f.recordKind);
    }
    if (!f.keyword.trimmed().isEmpty()) {
        where += QStringLiteral(" AND m.user_company LIKE :vkeyword ESCAPE '\\'");
        p.insert(QStringLiteral("vkeyword"), Database::likePattern(f.keyword.trimmed()));
    }
    const QString columns =
        purchase ? QStringLiteral("t.buy_no, t.buy_name, t.buy_price, t.buy_type, 2, 0, '', ''")
                 : QStringLiteral(
                       "t.sale_no, t.sale_name, t.delivery_price, t.sale_type, t.order_type, t.delivery_no, "
                       "t.factory_type, t.discount_check");
    QSqlQuery q = db.select(
        QStringLiteral(R"(SELECT %1, t.regdate, t.regtime, t.delivery_date, t.delivery_time,
               t.member_srl, t.delivery_state, m.user_company, m.user_level, l.name
        FROM "%2" t
        LEFT JOIN "member" m ON m.member_srl = t.member_srl
        LEFT JOIN "member_level" l ON l.member_level_srl = m.user_level AND l.user_type = m.user_type
        WHERE %3 ORDER BY t.delivery_date, t.delivery_time)")
            .arg(columns, purchase ? QStringLiteral("buy_master") : QStringLiteral("sale_master"), where),
        p);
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
        r.regdate = q.value(8).toString().trimmed();
        r.regtime = q.value(9).toString().trimmed();
        r.deliveryDate = q.value(10).toString().trimmed();
        r.deliveryTime = q.value(11).toString().trimmed();
        r.memberSrl = q.value(12).toLongLong();
        r.deliveryState = q.value(13).toLongLong();
        r.company = q.value(14).toString().trimmed();
        r.userLevel = q.value(15).toLongLong();
        r.levelName = q.value(16).toString().trimmed();
        out.push_back(r);
    }
}

} // namespace

SaleBuyList ReadSaleBuy(Database& db, const SaleBuyFilter& filter)
{
    SaleBuyList list;
    if (filter.counterpart != 2)
        readSide(db, filter, true, list.rows);
    if (filter.counterpart != 1)
        readSide(db, filter, false, list.rows);
    std::stable_sort(list.rows.begin(), list.rows.end(), [](const SaleBuyRow& a, const SaleBuyRow& b) {
        return std::tie(a.deliveryDate, a.deliveryTime) < std::tie(b.deliveryDate, b.deliveryTime);
    });
    SaleBuyTotals& t = list.totals;
    for (const SaleBuyRow& r : list.rows) {
        qint64& total =
            r.purchase ? (r.type == 1 ? t.inReturn : t.inTotal) : (r.type == 1 ? t.outReturn : t.outTotal);
        total = checkedSum(total, r.amount, "status total out of range");
    }
    return list;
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
        const std::optional<qint64> amount = mulChecked(l.deliveryQuantity, l.deliveryPrice);
        // The footer prices the delivered pieces at the order price.
        const std::optional<qint64> atOrderPrice = mulChecked(l.deliveryQuantity, l.orderPrice);
        if (!amount || !atOrderPrice)
            throw NumberRangeError("line amount out of range");
        l.amount = *amount;
        result.total = checkedSum(result.total, *atOrderPrice, "lines total out of range");
        result.lines.push_back(l);
    }
    return result;
}

} // namespace velmora
