/*
 * Describes test rows as structs with defaults, so a test sets just the fields it cares about, and
 * records the calls made to an order board. The defaults fit together: partner 1, goods 1 and
 * order 1 of 20240105 make one order with one line. Second rows need their own numbers, as nothing
 * counts them up.
 */
#pragma once
// Small builders for partners, goods and open orders, used by the board and order tests.

#include "board/order_board_listener.h"
#include "core/database.h"

#include <QList>
#include <QStringList>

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
    // Pieces in a box and in a ball, stored as box_in_ea and ball_in_ea.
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
    // Stored with the line itself; insertLine() does not look them up in the goods row, so a test
    // that needs both to agree sets both.
    qint64 box = 0, ball = 0;
    qint64 detailNo = 1;
    qint64 delivered = 0;
};
void insertLine(Database& db, const LineRow& l);

// Records the board calls as "Add1 20240105 3".
class RecordingBoard : public OrderBoardListener
{
public:
    void MasterRowAdd1(const QString& d, qint64 n) override { note(QStringLiteral("Add1"), d, n); }
    void MasterRowAdd2(const QString& d, qint64 n) override { note(QStringLiteral("Add2"), d, n); }
    void MasterRowReLoad1(const QString& d, qint64 n) override { note(QStringLiteral("ReLoad1"), d, n); }
    void MasterRowReLoad2(const QString& d, qint64 n) override { note(QStringLiteral("ReLoad2"), d, n); }
    void MasterRowDelete1(const QString& d, qint64 n) override { note(QStringLiteral("Delete1"), d, n); }
    void MasterRowDelete2(const QString& d, qint64 n) override { note(QStringLiteral("Delete2"), d, n); }
    // Grows in the order of the calls, so a comparison checks their order too. Nothing here
    // empties it between steps.
    QStringList calls;

private:
    void note(const QString& what, const QString& d, qint64 n) { calls << what + u' ' + d + u' ' + QString::number(n); }
};

// An empty condition counts the whole table.
qint64 countRows(Database& db, const QString& table, const QString& where = {}, const Params& params = {});

} // namespace velmora::test
