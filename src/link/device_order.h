#pragma once
// What the PDA and the ordering app share when they add lines to a partner's open order:
// the order being filled, its stored lines, the order name and overflow-safe sums.

#include "core/database.h"

#include <QHash>

namespace velmora {

struct DeviceLine
{
    qint64 quantity = 0;
    qint64 price = 0;
    qint64 delivered = 0; // delivery_quantity as stored before this request
};

struct DeviceOrder
{
    QString regdate, regtime;
    qint64 saleNo = 0;
    bool isNew = true;
    qint64 saleType = 0;
    QString discountCheck, factoryType;
    QString name;       // sale_name being built
    QString storedName; // sale_name of an open order
    qint64 lineCount = 0;
    qint64 lineTotal = 0;
    qint64 oldTotal = 0;
    // goods_srl -> what the order holds now, kept up to date while lines are added
    QHash<qint64, DeviceLine> lines;
};

// Reads an open order's date, time, number, sale type, flags, name and lines from the
// first row of `query` (columns regdate, regtime, sale_no, sale_type, discount_check,
// factory_type, sale_name). False when the query gives no row.
bool joinOpenOrder(Database& db, DeviceOrder& order, QSqlQuery& query);
// Gives a new order the next number of the day with the server's date and time.
void startNewOrder(Database& db, DeviceOrder& order);

// Adds one line's value to the totals: the line now holds `quantity` more at `price`;
// returns the quantity and price it held before.
DeviceLine addLineValue(DeviceOrder& order, qint64 goodsSrl, qint64 quantity, qint64 price);
// "first goods 외 n건" for orders of more than one line. An open order keeps its name
// when the request named no goods.
QString finalOrderName(const DeviceOrder& order);

// Rows of "goods" for the given keys (`columns` after goods_srl, which is value 0),
// read with a few IN lists instead of one statement per key.
QHash<qint64, QVariantList> goodsRows(Database& db, const QString& columns, const QList<qint64>& keys);

// Sums and products of device numbers; NumberRangeError instead of an overflow.
qint64 checkedAdd(qint64 a, qint64 b);
qint64 checkedMul(qint64 a, qint64 b);

// A text value to bind: never null (the columns are NOT NULL, a null QString binds NULL).
inline QString textValue(const QString& s)
{
    return s.isNull() ? QStringLiteral("") : s;
}

} // namespace velmora
