/*
 * Gathers the completed purchase or sale lines of one goods item and turns them into grid rows
 * with running totals. The two public queries return the same eight columns in the same order, and
 * movements does the rest: binding, adding up, splitting and formatting. A failed statement or an
 * overflowing sum throws, so the caller gets a full result or none.
 */
#include "goods/goods_movements.h"

#include "core/text.h"
#include "orders/quantity.h"

#include <QSqlError>
#include <QSqlQuery>

namespace velmora {

namespace {

// Expects date, time, company, price, quantity, type, box size and pack size as columns 0 to 7.
// The kind text labels the ordinary lines; returns have their own label.
Movements movements(Database& db, const QString& sql, qint64 goodsSrl, const QString& from, const QString& to,
                    const QString& kind)
{
    Movements m;
    // A statement of its own, planned for this item and these dates: one kept prepared on
    // PostgreSQL soon runs with a plan made for any values, which for a year of one item
    // reads every order of the year (300 ms instead of 35 on one year of a busy centre).
    QSqlQuery q(db.handle());
    // The rows are read once from first to last, so the driver need not keep them for going back.
    // It has to be set before the query runs.
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw DbError(QStringLiteral("goods movements: ") + q.lastError().text());
    Database::SetParam(q, QStringLiteral("vgoods"), goodsSrl);
    Database::SetParam(q, QStringLiteral("vfrom"), from);
    Database::SetParam(q, QStringLiteral("vto"), to);
    if (!q.exec())
        throw DbError(QStringLiteral("goods movements: ") + q.lastError().text());
    while (q.next()) {
        const qint64 price = q.value(3).toLongLong();
        const qint64 quantity = q.value(4).toLongLong();
        const qint64 type = q.value(5).toLongLong();
        const qint64 box = q.value(6).toLongLong();
        const qint64 ball = q.value(7).toLongLong();
        qint64 amount = 0;
        // Returns are summed apart and not taken off the total: 3 pieces at 500 with type 1 add
        // 1500 to returns and leave total as it was.
        qint64& sum = type == 1 ? m.returns : m.total;
        // The product is checked before it is added, so a wrapped amount never reaches a sum.
        if (__builtin_mul_overflow(quantity, price, &amount) || __builtin_add_overflow(sum, amount, &sum))
            throw DbError(QStringLiteral("금액이 너무 커서 합계를 낼 수 없습니다."));
        const QuantitySplit s = SplitQuantity(quantity, box, ball);
        // Null means that no member row matched or that it holds no company name.
        const QString company =
            q.value(2).isNull() ? QStringLiteral("거래처 없음") : q.value(2).toString().trimmed();
        // Cells follow MoveCol. Price and amount stay plain digits without separators.
        m.rows.push_back({FormatDateText(q.value(0).toString(), QStringLiteral("-")),
                          FormatTimeText(q.value(1).toString(), QStringLiteral(":")), company,
                          QString::number(price), QString::number(s.cases), QString::number(s.packs),
                          QString::number(s.pieces), QString::number(amount),
                          type == 1 ? QStringLiteral("반품") : kind, QString::number(type),
                          QString::number(goodsSrl), QString::number(box), QString::number(ball)});
    }
    return m;
}

} // namespace

QStringList MovementHeaders()
{
    return {QStringLiteral("일 자"),    QStringLiteral("시간"),     QStringLiteral("거래처명"),
            QStringLiteral("단 가"),    QStringLiteral("박 스"),    QStringLiteral("볼"),
            QStringLiteral("낱 개"),    QStringLiteral("금액"),     QStringLiteral("구 분"),
            QStringLiteral("구분코드"), QStringLiteral("품목번호"), QStringLiteral("박스입량"),
            QStringLiteral("볼입량")};
}

// Same order as MoveCol; the four columns from the type code on get width 0.
QList<int> MovementWidths()
{
    return {80, 60, 150, 55, 50, 50, 50, 90, 60, 0, 0, 0, 0};
}

// Dates in YYYYMMDD form sort as text in calendar order, which BETWEEN relies on. A purchase is
// identified by regdate and buy_no together, so the join needs both.
Movements PurchaseMovements(Database& db, qint64 goodsSrl, const QString& from, const QString& to)
{
    return movements(db, QStringLiteral(R"(
        SELECT m.delivery_date, m.delivery_time, p.user_company, d.delivery_price, d.delivery_quantity, m.buy_type,
               d.box_in_ea, d.ball_in_ea
          FROM "buy_detail" d
          JOIN "buy_master" m ON m.regdate = d.regdate AND m.buy_no = d.buy_no
          LEFT JOIN "member" p ON p.member_srl = m.member_srl
         WHERE d.goods_srl = :vgoods AND m.delivery_state = 3 AND m.delivery_date BETWEEN :vfrom AND :vto
         ORDER BY m.delivery_date, m.delivery_time, p.user_company, d.goods_name, d.regdate, d.buy_no, d.detail_no)"),
                     goodsSrl, from, to, QStringLiteral("입고"));
}

// sale_type stands where the purchase query has buy_type, because movements reads the type by
// position.
Movements SaleMovements(Database& db, qint64 goodsSrl, const QString& from, const QString& to)
{
    return movements(db, QStringLiteral(R"(
        SELECT m.delivery_date, m.delivery_time, p.user_company, d.delivery_price, d.delivery_quantity, m.sale_type,
               d.box_in_ea, d.ball_in_ea
          FROM "sale_detail" d
          JOIN "sale_master" m ON m.regdate = d.regdate AND m.sale_no = d.sale_no
          LEFT JOIN "member" p ON p.member_srl = m.member_srl
         WHERE d.goods_srl = :vgoods AND m.delivery_state = 3 AND m.delivery_date BETWEEN :vfrom AND :vto
         ORDER BY m.delivery_date, m.delivery_time, p.user_company, d.goods_name, d.regdate, d.sale_no)"),
                     goodsSrl, from, to, QStringLiteral("출고"));
}

} // namespace velmora
