/*
 * Builds up a device's order in memory and keeps its totals within 64 bits. A caller first joins
 * an open order or starts a new one, then adds lines one by one, and takes the order name last,
 * because the name depends on the final line count. The DeviceOrder carries all state between
 * these steps.
 */
#include "link/device_order.h"

#include "core/text.h"
#include "orders/sale_numbering.h"

#include <QSqlRecord>

namespace velmora {

// Values are read by position, so the column order of the query matters. Lines are added to what
// the order already holds, so it should come in without any.
bool joinOpenOrder(Database& db, DeviceOrder& order, QSqlQuery& query)
{
    if (!query.next()) {
        query.finish(); // no row: the kept statement serves the next request
        return false;
    }
    order.isNew = false;
    order.regdate = query.value(0).toString();
    order.regtime = query.value(1).toString();
    order.saleNo = query.value(2).toLongLong();
    order.saleType = query.value(3).toLongLong();
    order.discountCheck = query.value(4).toString();
    order.factoryType = query.value(5).toString();
    order.storedName = query.value(6).toString();
    query.finish();
    QSqlQuery lines =
        db.select(QStringLiteral(R"(SELECT goods_srl, order_quantity, order_price, delivery_quantity
        FROM "sale_detail_tmp" WHERE regdate = :vregdate AND sale_no = :vsaleno)"),
                  {{"vregdate", order.regdate}, {"vsaleno", order.saleNo}});
    // The hash keeps one entry per goods_srl: of two stored rows with the same key, the one read
    // last stays, and lineCount counts them once.
    while (lines.next())
        order.lines.insert(
            lines.value(0).toLongLong(),
            {lines.value(1).toLongLong(), lines.value(2).toLongLong(), lines.value(3).toLongLong()});
    order.lineCount = order.lines.size();
    return true;
}

void startNewOrder(Database& db, DeviceOrder& order)
{
    const SaleNumber no = NextSaleNo(db);
    order.isNew = true;
    order.regdate = no.regdate;
    order.regtime = no.regtime;
    order.saleNo = no.saleNo;
    order.lines.clear();
    order.lineCount = 0;
}

// Both totals grow with every call, and their difference is the change in the order's value. A
// line of 5 at 100 that gets 3 more at 120 adds 960 to lineTotal and 500 to oldTotal, so 460.
// Another 2 at 120 add 1200 and 960; the difference is then 700, which is 10 at 120 less the
// original 500.
DeviceLine addLineValue(DeviceOrder& order, qint64 goodsSrl, qint64 quantity, qint64 price)
{
    const auto it = order.lines.constFind(goodsSrl);
    const DeviceLine old = it == order.lines.cend() ? DeviceLine{} : *it;
    if (it == order.lines.cend())
        ++order.lineCount;
    const qint64 held = checkedAdd(old.quantity, quantity);
    // The new price applies to the whole held quantity, not just to the added part.
    order.lineTotal = checkedAdd(order.lineTotal, checkedMul(price, held));
    order.oldTotal = checkedAdd(order.oldTotal, checkedMul(old.quantity, old.price));
    order.lines.insert(goodsSrl, {held, price, old.delivered});
    return old;
}

// With name "A" and three lines the result is "A 외 2건"; a single line gives the bare name.
QString finalOrderName(const DeviceOrder& order)
{
    // A request without goods must not blank the name of the order it joins.
    if (order.name.isEmpty() && !order.isNew)
        return textValue(order.storedName);
    QString name = order.name;
    if (order.lineCount > 1)
        name += QStringLiteral(" 외 ") + QString::number(order.lineCount - 1) + QStringLiteral("건");
    return textValue(name);
}

// `columns` goes into the SQL text as it is, so it must be plain column names. Keys without a row
// are absent from the result, and an empty key list runs no statement.
QHash<qint64, QVariantList> goodsRows(Database& db, const QString& columns, const QList<qint64>& keys)
{
    constexpr qsizetype kChunk = 128;
    QHash<qint64, QVariantList> rows;
    for (qsizetype from = 0; from < keys.size(); from += kChunk) {
        const qsizetype n = std::min(kChunk, keys.size() - from);
        QStringList names;
        Params params;
        // one statement shape: spare placeholders repeat a key
        for (qsizetype i = 0; i < kChunk; ++i) {
            const QString name = QStringLiteral("vg%1").arg(i);
            names << u':' + name;
            // For 300 keys the third round has n = 44, and placeholders 44 to 127 all repeat the
            // last key; a repeat inside IN adds no rows.
            params.insert(name, keys[from + std::min(i, n - 1)]);
        }
        QSqlQuery q =
            db.select(QStringLiteral("SELECT goods_srl, ") + columns +
                          QStringLiteral(" FROM \"goods\" WHERE goods_srl IN (") + names.join(u',') + u')',
                      params);
        const int width = q.record().count();
        while (q.next()) {
            QVariantList row;
            row.reserve(width);
            for (int c = 0; c < width; ++c)
                row << q.value(c);
            rows.insert(row[0].toLongLong(), row);
        }
    }
    return rows;
}

// Signed overflow is undefined in C++, so the builtin detects it before a wrong sum can reach an
// order.
qint64 checkedAdd(qint64 a, qint64 b)
{
    qint64 r = 0;
    if (__builtin_add_overflow(a, b, &r))
        throw NumberRangeError("order total out of range");
    return r;
}

qint64 checkedMul(qint64 a, qint64 b)
{
    qint64 r = 0;
    if (__builtin_mul_overflow(a, b, &r))
        throw NumberRangeError("order total out of range");
    return r;
}

} // namespace velmora
