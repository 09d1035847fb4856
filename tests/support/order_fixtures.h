#pragma once
// Small builders for partners, goods and open orders, used by the board and order tests.

#include "core/database.h"

#include <QList>

namespace velmora::test {

struct PartnerRow
{
    qint64 srl = 1;
    QString company = QStringLiteral("한빛상회");
    qint64 level = 75;
    qint64 group = 0;
    QString factoryType = QStringLiteral("N");
    QString discountCheck = QStringLiteral("N");
    qint64 totalTab = 0;
    QString tel{};
    qint64 lastPayPrice = 0;
    QString lastPayDate{};
    int weekdays = 0x7f; // bit 0 Sunday .. bit 6 Saturday
    qint64 userType = 2;
};
void insertPartner(Database& db, const PartnerRow& p);

struct GoodsRow
{
    qint64 srl = 1;
    QString name = QStringLiteral("신라면");
    qint64 menu = 1, item = 1;
    qint64 box = 0, ball = 0;
    QString eaBarcode{}, ballBarcode{}, boxBarcode{};
    qint64 maker = 0;
    qint64 stock = 0;
    QList<qint64> prices{}; // company_price1..10; empty: no goods_price row
};
void insertGoods(Database& db, const GoodsRow& g);

struct OrderRow
{
    QString regdate = QStringLiteral("20240105");
    qint64 saleNo = 1;
    qint64 member = 1;
    qint64 orderType = 2;
    qint64 state = 1;
    qint64 saleType = 0;
    QString name = QStringLiteral("주문");
    qint64 price = 0;
    qint64 deliveryNo = 0;
    QString regtime = QStringLiteral("090000");
};
void insertOrder(Database& db, const OrderRow& o);

struct LineRow
{
    QString regdate = QStringLiteral("20240105");
    qint64 saleNo = 1;
    qint64 goods = 1;
    QString name = QStringLiteral("신라면");
    qint64 quantity = 1;
    qint64 price = 0;
    qint64 box = 0, ball = 0;
    qint64 detailNo = 1;
    qint64 delivered = 0;
};
void insertLine(Database& db, const LineRow& l);

qint64 countRows(Database& db, const QString& table, const QString& where = {}, const Params& params = {});

} // namespace velmora::test
