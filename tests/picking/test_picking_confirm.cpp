/*
 * Confirms open orders through PickingOK and PickingPDAOK on a test database and checks all that a
 * confirmation touches. An order moves from sale_master_tmp and sale_detail_tmp to sale_master and
 * sale_detail, while the settlement row, the partner's receivable, the goods' stock and the
 * purchase lots change with it. The tests build a Fixture, whose clock stands still, add orders,
 * lines and lots through the insert helpers, confirm, and compare the rows read back as text.
 * RecordingNotice and RecordingBoard keep what was announced, so the tests also see when nothing
 * was told.
 */
#include "board/order_board_listener.h"
#include "picking/picking_confirm.h"
#include "picking_fixtures.h"
#include "printing/bill_sheet.h"
#include "support/test_db.h"

#include <QSqlQuery>
#include <QTest>
#include <atomic>
#include <mutex>
#include <thread>

using namespace velmora;
using namespace velmora::test;

// Lets LotRow lists pass through the QVariant-based columns of the data table. The macro has to
// stand at global scope, hence the fully qualified name ahead of the anonymous namespace.
Q_DECLARE_METATYPE(velmora::test::LotRow)

namespace {

// One day after the orders' 20240105, so a row that took the order's date for the delivery date
// would not match. It appears in the rows as 20240106 and 123015.
const QDateTime kNoon(QDate(2024, 1, 6), QTime(12, 30, 15));

// Common starting point from which the expected figures follow: partner 1 owes 50000 and goods 1
// and 2 have 100 pieces each. A delivery of 8 pieces at 1000 therefore has to end at 58000 owed
// and 92 in stock.
struct Fixture
{
    // Members are initialised in the order of their declaration: db refers into t, and notice is
    // built from db, so these three must keep this order.
    TestDatabase t;
    Database& db = t.db();
    RecordingNotice notice{db};
    RecordingBoard board;

    Fixture()
    {
        db.pinClock(kNoon);
        insertPartner(db, {.srl = 1, .company = QStringLiteral("한빛상회"), .totalTab = 50000});
        insertGoods(db, {.srl = 1, .name = QStringLiteral("신라면"), .stock = 100});
        insertGoods(db, {.srl = 2, .name = QStringLiteral("짜파게티"), .stock = 100});
        // PickingOK is given just the number 7; the name expected in the delivered rows has to
        // come from this staff row.
        insertStaff(db, 7, QStringLiteral("김피커"));
    }

    // Sets the price that pieces not covered by a lot are costed at. Tests pass 999 where it must
    // not enter the result and 400 where it should.
    void setPurchasePrice(qint64 goods, qint64 price)
    {
        db.ExecCommand(QStringLiteral(R"(UPDATE "goods" SET purchase_price = :vp WHERE goods_srl = :vg)"),
                       {{"vp", price}, {"vg", goods}});
    }

    // Confirms by the picking road as staff member 7. The numbers travel as text, and a test can
    // pass another day to see it refused.
    PickingOutcome ok(qint64 saleNo, const QString& regdate = QStringLiteral("20240105"))
    {
        return PickingOK(db, notice, regdate, QString::number(saleNo), QStringLiteral("1"),
                         QStringLiteral("7"));
    }

    // Reads a delivered order as ten texts, or as an empty list if there is none, which then fails
    // a comparison by its size. Callers cut the list by position with mid(), so a new column
    // belongs at the end.
    QStringList masterRow(qint64 saleNo)
    {
        QSqlQuery q =
            db.select(QStringLiteral(R"(SELECT sale_price, discount_price, delivery_price, delivery_state,
            delivery_date, delivery_time, delivery_mansrl, delivery_manname, sale_type, delivery_no
            FROM "sale_master" WHERE regdate = '20240105' AND sale_no = :vn)"),
                      {{"vn", saleNo}});
        QStringList r;
        if (q.next())
            for (int i = 0; i < 10; ++i)
                r << q.value(i).toString();
        return r;
    }

    // Reads the settlement row of an order. From position 1 it holds the amount owed before, the
    // order's amount, the amount owed after and the datatype, which is 0 for a sale and 1 for a
    // return.
    QStringList settlement(qint64 saleNo)
    {
        QSqlQuery q = db.select(QStringLiteral(R"(SELECT settlement_srl, total_tab, sale_price, end_total_tab,
            datatype, save_regdate, save_regtime, officeman_srl, officeman_name
            FROM "sale_settlement" WHERE sale_no = :vn)"),
                                {{"vn", saleNo}});
        QStringList r;
        if (q.next())
            for (int i = 0; i < 9; ++i)
                r << q.value(i).toString();
        return r;
    }
};

} // namespace

// Qt Test runs each private slot as a test, except that oldestLotCost_data supplies the rows for
// which oldestLotCost is repeated. A fresh Fixture in each run keeps the tests independent of
// their order.
class TestPickingConfirm : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Covers an order picked short: 10 pieces ordered, 8 picked, so 8 x 1000 = 8000 is billed and
    // 8 leave the stock. A second confirmation must leave all of this as it is.
    void pickedSaleIsDeliveredOnce()
    {
        Fixture f;
        insertOrder(f.db, {.saleNo = 3, .state = 2, .price = 10000, .deliveryNo = 1});
        insertLine(f.db, {.saleNo = 3, .goods = 1, .quantity = 10, .price = 1000});
        // Sets the line to state 2 with 8 picked pieces, fewer than the 10 ordered.
        setLineState(f.db, 3, 1, 2, 8);

        QCOMPARE(f.ok(3), PickingOutcome::Confirmed);
        // The order total stays 10000 beside the delivered 8000. The 2000 not picked is no
        // discount, so discount_price remains 0.
        QCOMPARE(f.masterRow(3),
                 (QStringList{"10000", "0", "8000", "3", "20240106", "123015", "7", "김피커", "0", "1"}));
        QCOMPARE(value(f.db, QStringLiteral(R"(SELECT order_quantity || '/' || delivery_quantity || '/' ||
                                               delivery_price || '/' || delivery_state FROM "sale_detail")")),
                 QStringLiteral("10/8/1000/2"));
        // 50000 owed before plus 8000 delivered gives 58000; the ordered 10000 plays no part.
        QCOMPARE(f.settlement(3),
                 (QStringList{"1", "50000", "8000", "58000", "0", "20240106", "123015", "7", "김피커"}));
        QCOMPARE(receivableOf(f.db, 1), qint64(58000));
        // The partner's last order date becomes the day of confirmation, not the order's own
        // 20240105, and is stored with dashes unlike the other dates.
        QCOMPARE(value(f.db, QStringLiteral(R"(SELECT last_order_date FROM "member")")),
                 QStringLiteral("2024-01-06"));
        QCOMPARE(stockOf(f.db, 1), qint64(92));
        // The order is moved, not copied: both open tables are empty afterwards.
        QCOMPARE(countRows(f.db, QStringLiteral("sale_master_tmp")), qint64(0));
        QCOMPARE(countRows(f.db, QStringLiteral("sale_detail_tmp")), qint64(0));
        QCOMPARE(f.notice.sent, QStringList{"STS0010^OK$"});
        QCOMPARE(f.notice.refreshes, 1);

        // Again (a second station, a phone): already delivered, nothing written twice.
        QCOMPARE(f.ok(3), PickingOutcome::AlreadyConfirmed);
        QCOMPARE(countRows(f.db, QStringLiteral("sale_settlement")), qint64(1));
        QCOMPARE(receivableOf(f.db, 1), qint64(58000));
        QCOMPARE(stockOf(f.db, 1), qint64(92));
        // The repeated call still answers the picking system, so the same text goes out a second
        // time although no row was written.
        QCOMPARE(f.notice.sent, (QStringList{"STS0010^OK$", "STS0010^OK$"}));
    }

    void unconfirmedOutcomes()
    {
        Fixture f;
        insertOrder(f.db, {.saleNo = 1, .state = 1, .price = 1000});
        insertLine(f.db, {.saleNo = 1, .goods = 1, .quantity = 1, .price = 1000});
        // A sale not in picking is not confirmed, but the picking system hears of it.
        QCOMPARE(f.ok(1), PickingOutcome::NotConfirmed);
        QCOMPARE(countRows(f.db, QStringLiteral("sale_master")), qint64(0));
        // The refused order stays open and can be confirmed later.
        QCOMPARE(countRows(f.db, QStringLiteral("sale_master_tmp")), qint64(1));
        QCOMPARE(f.notice.sent, QStringList{"STS0010^OK$"});
        // An order neither open nor delivered (cancelled, never there).
        QCOMPARE(f.ok(9), PickingOutcome::NotConfirmed);
        QCOMPARE(f.notice.sent.size(), 2);
        // Nothing named: nothing happens.
        QCOMPARE(f.ok(0), PickingOutcome::NotConfirmed);
        QCOMPARE(f.ok(1, QStringLiteral("")), PickingOutcome::NotConfirmed);
        // Order number 0 and an empty day are turned away before any text is sent, so the count
        // stays at the two from the calls above.
        QCOMPARE(f.notice.sent.size(), 2);
        QCOMPARE(PickingPDAOK(f.db, f.board, QStringLiteral("20240105"), QStringLiteral("0"),
                              QStringLiteral("7"), QStringLiteral("김")),
                 PickingOutcome::NotConfirmed);
        // Order number 0 leaves the board alone as well, unlike an order that is already
        // confirmed, whose row is removed again.
        QVERIFY(f.board.calls.isEmpty());
    }

    // Each row gives the lots on hand, the pieces sold, the fallback price, the expected unit cost
    // and what remains in each lot. The remainders stand in the order in which the lots are
    // listed, not in the order of use.
    void oldestLotCost_data()
    {
        QTest::addColumn<QList<LotRow>>("lots");
        QTest::addColumn<qint64>("pieces");
        QTest::addColumn<qint64>("purchasePrice");
        QTest::addColumn<qint64>("unitCost");
        QTest::addColumn<QList<qint64>>("left");

        // Older lot first by the purchase's delivery date, not by the row's own date.
        const QList<LotRow> two{{.regdate = QStringLiteral("20231205"),
                                 .buyNo = 1,
                                 .left = 10,
                                 .price = 330,
                                 .deliveryDate = QStringLiteral("20231206")},
                                {.regdate = QStringLiteral("20231210"),
                                 .buyNo = 1,
                                 .left = 5,
                                 .price = 300,
                                 .deliveryDate = QStringLiteral("20231201")}};
        // The lot delivered on 20231201 goes first although it is listed second: 5 x 300 + 3 x 330
        // = 2490, divided by 8 and truncated is 311. The other lot keeps 10 - 3 = 7.
        QTest::newRow("8 from 5@300 and 10@330")
            << two << qint64(8) << qint64(999) << qint64(311) << QList<qint64>{7, 0};
        // Exactly the 5 pieces of the oldest lot are used, so the next lot is not opened and its
        // price of 330 does not enter the cost.
        QTest::newRow("fits the oldest lot")
            << two << qint64(5) << qint64(999) << qint64(300) << QList<qint64>{10, 0};
        // Without a lot all pieces are costed at the purchase price of 400.
        QTest::newRow("no lot") << QList<LotRow>{} << qint64(3) << qint64(400) << qint64(400)
                                << QList<qint64>{};
        // The 15 pieces in lots cost 1500 + 3300; the 5 beyond them are costed at 400, which adds
        // 2000. 6800 / 20 gives 340.
        QTest::newRow("lots run out")
            << two << qint64(20) << qint64(400) << qint64((1500 + 3300 + 2000) / 20) << QList<qint64>{0, 0};
        // A line of 0 pieces must not divide by its quantity: the cost is 0 and both lots stay
        // full.
        QTest::newRow("quantity 0") << two << qint64(0) << qint64(400) << qint64(0) << QList<qint64>{10, 5};
        // The first purchase has buyType 1, a return to the supplier. Its 10 pieces at 100 must
        // not be drawn from even though they are listed as left.
        const QList<LotRow> returned{
            {.buyNo = 1, .left = 10, .price = 100, .buyType = 1},
            {.buyNo = 2, .left = 10, .price = 200, .deliveryTime = QStringLiteral("100000")}};
        QTest::newRow("returns to the supplier are no lots")
            << returned << qint64(4) << qint64(999) << qint64(200) << QList<qint64>{10, 6};
    }

    // Confirms one line against the given lots. The picked count is not set here, and the stock
    // check shows that the full ordered quantity counts as delivered.
    void oldestLotCost()
    {
        QFETCH(QList<LotRow>, lots);
        QFETCH(qint64, pieces);
        QFETCH(qint64, purchasePrice);
        QFETCH(qint64, unitCost);
        QFETCH(QList<qint64>, left);
        Fixture f;
        f.setPurchasePrice(1, purchasePrice);
        for (const LotRow& l : lots)
            insertLot(f.db, l);
        insertOrder(f.db, {.saleNo = 1, .state = 2, .deliveryNo = 1});
        insertLine(f.db, {.saleNo = 1, .goods = 1, .quantity = pieces, .price = 500});
        QCOMPARE(f.ok(1), PickingOutcome::Confirmed);
        // The delivered line's purchase_price carries the averaged unit cost, not the price set on
        // the goods.
        QCOMPARE(value(f.db, QStringLiteral(R"(SELECT purchase_price FROM "sale_detail")")).toLongLong(),
                 unitCost);
        QCOMPARE(lotsLeft(f.db), left);
        QCOMPARE(stockOf(f.db, 1), 100 - pieces);
    }

    // Orders behind a confirmed one move up: after order 3 leaves, order 4 takes number 3 and
    // order 5 takes 4, while 1 and 2 stay.
    void confirmedOrderClosesUpTheSequence()
    {
        Fixture f;
        // Gives each order a partner of its own, 11 to 15, so that the orders are linked by
        // nothing but the sequence.
        for (qint64 n = 1; n <= 5; ++n) {
            insertPartner(f.db, {.srl = 10 + n});
            insertOrder(f.db, {.saleNo = n, .member = 10 + n, .state = 2, .deliveryNo = n});
        }
        // Its number 7 lies behind the confirmed 3 but its state is 1, not 2. It has to keep the
        // 7, since the renumbering covers just the orders in picking.
        insertOrder(f.db, {.saleNo = 6, .member = 1, .state = 1, .deliveryNo = 7}); // cancelled earlier
        QCOMPARE(f.ok(3), PickingOutcome::Confirmed);
        QSqlQuery q = f.db.select(
            QStringLiteral(R"(SELECT sale_no, delivery_no FROM "sale_master_tmp" ORDER BY sale_no)"));
        QStringList got;
        while (q.next())
            got << q.value(0).toString() + u':' + q.value(1).toString();
        QCOMPARE(got, (QStringList{"1:1", "2:2", "4:3", "5:4", "6:7"}));
    }

    // Confirms one return through picking and one through the PDA. Both add their pieces to the
    // stock and lower what the partner owes.
    void returnsRaiseStockOnBothRoads()
    {
        Fixture f;
        insertOrder(f.db, {.saleNo = 1, .state = 1, .saleType = 1, .price = 3000});
        insertLine(f.db, {.saleNo = 1, .goods = 1, .quantity = 3, .price = 1000});
        insertOrder(f.db, {.saleNo = 2, .orderType = 3, .state = 1, .saleType = 1, .price = 4000});
        insertLine(f.db, {.saleNo = 2, .goods = 2, .quantity = 2, .price = 2000});

        // Through picking: a return in any state is confirmed; the picking system tracks no return.
        QCOMPARE(f.ok(1), PickingOutcome::Confirmed);
        QCOMPARE(stockOf(f.db, 1), qint64(103));
        // The amount is stored as a positive 3000 and datatype 1 marks it as a return; 50000 -
        // 3000 leaves 47000.
        QCOMPARE(f.settlement(1).mid(1, 4), (QStringList{"50000", "3000", "47000", "1"}));
        QVERIFY(f.notice.sent.isEmpty());
        QCOMPARE(value(f.db, QStringLiteral(R"(SELECT purchase_price FROM "sale_detail" WHERE sale_no = 1)")),
                 QStringLiteral("1000"));

        // "PDA주문완료" of a PDA return.
        QCOMPARE(PickingPDAOK(f.db, f.board, QStringLiteral("20240105"), QStringLiteral("2"),
                              QStringLiteral("9"), QStringLiteral("박직원")),
                 PickingOutcome::Confirmed);
        QCOMPARE(stockOf(f.db, 2), qint64(102));
        // The second return starts from the 47000 that the first one left: 47000 - 4000 = 43000.
        QCOMPARE(f.settlement(2).mid(1, 4), (QStringList{"47000", "4000", "43000", "1"}));
        QCOMPARE(receivableOf(f.db, 1), qint64(43000));
        // Staff number 9 has no row in the fixture, so the name here is the one handed to
        // PickingPDAOK. On the picking road it is looked up instead.
        QCOMPARE(f.masterRow(2).mid(0, 9),
                 (QStringList{"4000", "0", "4000", "3", "20240106", "123015", "9", "박직원", "1"}));
        QCOMPARE(f.board.calls, QStringList{"Delete2 20240105 2"});
        // Gone from the open tables: the row still leaves the PDA list.
        QCOMPARE(PickingPDAOK(f.db, f.board, QStringLiteral("20240105"), QStringLiteral("2"),
                              QStringLiteral("9"), QStringLiteral("박직원")),
                 PickingOutcome::AlreadyConfirmed);
        QCOMPARE(f.board.calls.size(), 2);
    }

    // The discount of a PDA order has to be worked out from the gap between its lines and its
    // total. An office order with a gap between the two must not get one.
    void pdaLineDiscountsStayOffTheBill()
    {
        Fixture f;
        // Lines 6,000 + 4,000; the PDA took 500 off, which only the order total shows.
        insertOrder(f.db, {.saleNo = 1, .orderType = 3, .state = 1, .price = 9500});
        insertLine(f.db, {.saleNo = 1, .goods = 1, .quantity = 6, .price = 1000});
        insertLine(f.db, {.saleNo = 1, .goods = 2, .quantity = 2, .price = 2000, .detailNo = 2});
        // An office order's total is its lines; nothing is taken off.
        insertOrder(f.db, {.saleNo = 2, .orderType = 2, .state = 1, .price = 0});
        insertLine(f.db, {.saleNo = 2, .goods = 1, .quantity = 1, .price = 700});

        QCOMPARE(PickingPDAOK(f.db, f.board, QStringLiteral("20240105"), QStringLiteral("1"),
                              QStringLiteral("9"), QStringLiteral("박직원")),
                 PickingOutcome::Confirmed);
        // Lines of 10000 against a total of 9500 give a discount of 500. Both price columns then
        // hold the undiscounted 10000, and the discount stands apart.
        QCOMPARE(f.masterRow(1).mid(0, 3), (QStringList{"10000", "500", "10000"}));
        // The partner owes the discounted amount: 50000 + 9500 = 59500.
        QCOMPARE(f.settlement(1).mid(1, 3), (QStringList{"50000", "9500", "59500"}));
        QCOMPARE(receivableOf(f.db, 1), qint64(59500));
        QCOMPARE(stockOf(f.db, 1), qint64(94));
        QCOMPARE(stockOf(f.db, 2), qint64(98));

        QCOMPARE(PickingPDAOK(f.db, f.board, QStringLiteral("20240105"), QStringLiteral("2"),
                              QStringLiteral("9"), QStringLiteral("박직원")),
                 PickingOutcome::Confirmed);
        // The stored total of 0 is replaced by the line sum of 700. Treated like a PDA order, it
        // would have got a discount of 700 and cost nothing.
        QCOMPARE(f.masterRow(2).mid(0, 3), (QStringList{"700", "0", "700"}));
        QCOMPARE(receivableOf(f.db, 1), qint64(60200));
    }

    // The ordering app joined an open PDA order (it became an app order and went through
    // picking): the PDA's line discount is still taken off, and the delivered order's
    // receipt shows the amount that was booked.
    void appJoinedPdaOrderKeepsItsDiscount()
    {
        Fixture f;
        // PDA: 6 x 1,000 less 500; app: 2 x 2,000 added at full value.
        insertOrder(f.db, {.saleNo = 1, .orderType = 4, .state = 2, .price = 9500, .deliveryNo = 1});
        insertLine(f.db, {.saleNo = 1, .goods = 1, .quantity = 6, .price = 1000});
        insertLine(f.db, {.saleNo = 1, .goods = 2, .quantity = 2, .price = 2000, .detailNo = 2});
        QCOMPARE(f.ok(1), PickingOutcome::Confirmed);
        QCOMPARE(f.masterRow(1).mid(0, 3), (QStringList{"10000", "500", "10000"}));
        QCOMPARE(f.settlement(1).mid(1, 3), (QStringList{"50000", "9500", "59500"}));
        QCOMPARE(receivableOf(f.db, 1), qint64(59500));

        BillRequest request;
        request.memberSrl = 1;
        request.regdate = QStringLiteral("20240105");
        request.saleNo = 1;
        // State 3 is the delivery_state that the confirmation has just written, so the bill is
        // read for the delivered order.
        request.recordState = QStringLiteral("3");
        const QList<QByteArray> sheet = ComposeBillSheet(ReadBillSheet(f.db, request), 0, BillPath::Direct);
        // Compares whole printed lines as raw bytes, leading blanks and line end included, so a
        // change in column width fails here too.
        const qsizetype at =
            sheet.indexOf(QByteArray("                \xc7\xd2\xc0\xce\xb1\xdd\xbe\xd7 :            -500\n"));
        // Rejects -1 for a line that was not found, and also 0, since a discount cannot open the
        // sheet.
        QVERIFY(at > 0);
        // The line below the discount shows 10000 - 500. value() yields an empty array past the
        // end, so a missing line fails the comparison instead of crashing.
        QCOMPARE(sheet.value(at + 1),
                 QByteArray("                \xc1\xd6\xb9\xae\xb1\xdd\xbe\xd7 :           9,500\n"));
    }

    // Makes a confirmation fail at a late step and checks that its earlier steps are undone with
    // it: the lots, the stock, the receivable, the rows and the sequence.
    void failureRollsBackEverything()
    {
        Fixture f;
        insertLot(f.db, {.left = 10, .price = 300});
        insertOrder(f.db, {.saleNo = 1, .state = 2, .price = 5000, .deliveryNo = 1});
        // Stands behind order 1 in the sequence. If the closing up outlived the failure, its
        // number would have dropped from 2 to 1.
        insertOrder(f.db, {.saleNo = 2, .member = 1, .state = 2, .deliveryNo = 2});
        insertLine(f.db, {.saleNo = 1, .goods = 1, .quantity = 5, .price = 1000});
        // A delivered order with the same key makes the last insert fail.
        f.db.ExecCommand(
            QStringLiteral(R"(INSERT INTO "sale_master" (regdate, sale_no) VALUES ('20240105', 1))"));
        QVERIFY_THROWS_EXCEPTION(DbError, f.ok(1));
        // The failed call must end its own transaction, because the connection goes on to be used
        // for other orders.
        QVERIFY(!f.db.inTransaction());
        QCOMPARE(lotsLeft(f.db), QList<qint64>{10});
        QCOMPARE(stockOf(f.db, 1), qint64(100));
        QCOMPARE(receivableOf(f.db, 1), qint64(50000));
        QCOMPARE(countRows(f.db, QStringLiteral("sale_detail")), qint64(0));
        QCOMPARE(countRows(f.db, QStringLiteral("sale_settlement")), qint64(0));
        QCOMPARE(countRows(f.db, QStringLiteral("sale_detail_tmp")), qint64(1));
        QCOMPARE(
            value(f.db, QStringLiteral(R"(SELECT delivery_no FROM "sale_master_tmp" WHERE sale_no = 2)")),
            QStringLiteral("2"));
        // The picking system must not hear of a confirmation that was undone.
        QVERIFY(f.notice.sent.isEmpty());
    }

    // Two stations confirm the same orders at once, one from the front and one from the
    // back of the list: different orders of one partner and one goods item meet on the
    // partner, the item and its lots, and every order is met twice.
    void twoStationsConfirmingAtOnce()
    {
        Fixture f;
        constexpr int orders = 16;
        // 16 orders of 3 pieces make 48, which is 8 more than the lots hold, so the last pieces
        // compete for the fallback price as well.
        constexpr qint64 pieces = 3, price = 1000;
        f.setPurchasePrice(1, 400);
        for (int i = 0; i < 8; ++i) // 40 pieces in lots of 5; the orders take 48
            insertLot(f.db, {.buyNo = i + 1,
                             .left = 5,
                             .price = 300 + 10 * i,
                             .deliveryTime = QStringLiteral("0900%1").arg(i, 2, 10, QChar(u'0'))});
        for (int n = 1; n <= orders; ++n) {
            insertOrder(f.db, {.saleNo = n, .state = 2, .price = pieces * price, .deliveryNo = n});
            insertLine(f.db, {.saleNo = n, .goods = 1, .quantity = pieces, .price = price});
        }

        // Guards outcomes, the list that both station threads append to.
        std::mutex m;
        QList<PickingOutcome> outcomes;
        std::atomic<bool> failure = false;
        // Runs in its own thread with its own connection, since a Qt SQL connection may be used
        // just by the thread that opened it. Exceptions are caught here because one leaving a
        // std::thread would end the whole program.
        auto station = [&](bool backwards) {
            try {
                auto db = f.t.secondConnection();
                db->pinClock(kNoon);
                RecordingNotice notice(*db);
                for (int i = 0; i < orders; ++i) {
                    // The forward station goes from 1 to 16 and the backward one from 16 to 1, so
                    // they meet in the middle and then repeat each other's orders.
                    const int n = backwards ? orders - i : i + 1;
                    const PickingOutcome o = PickingOK(*db, notice, QStringLiteral("20240105"),
                                                       QString::number(n), QString(), QStringLiteral("7"));
                    // The lock covers the append alone. Held during PickingOK, it would make the
                    // stations take turns and the test would prove nothing.
                    std::lock_guard lock(m);
                    outcomes << o;
                }
            } catch (const std::exception& e) {
                qWarning("station failed: %s", e.what());
                failure = true;
            }
        };
        std::thread a(station, false), b(station, true);
        a.join();
        b.join();
        // Checked after both joins: a failed QVERIFY returns at once, and destroying a thread that
        // is still joinable ends the program.
        QVERIFY(!failure);

        // The 32 calls split evenly: for each order one station confirms it and the other finds it
        // done.
        QCOMPARE(outcomes.count(PickingOutcome::Confirmed), orders);
        QCOMPARE(outcomes.count(PickingOutcome::AlreadyConfirmed), orders);
        QCOMPARE(countRows(f.db, QStringLiteral("sale_master")), qint64(orders));
        QCOMPARE(countRows(f.db, QStringLiteral("sale_detail")), qint64(orders));
        QCOMPARE(countRows(f.db, QStringLiteral("sale_settlement")), qint64(orders));
        QCOMPARE(countRows(f.db, QStringLiteral("sale_master_tmp")), qint64(0));
        QCOMPARE(stockOf(f.db, 1), 100 - orders * pieces);
        QCOMPARE(receivableOf(f.db, 1), 50000 + orders * pieces * price);
        QCOMPARE(lotsLeft(f.db), QList<qint64>(8, 0));
        // Every piece was costed once: 40 from the lots, 8 at the purchase price.
        qint64 lotCost = 0;
        // Sums the lots as 5 x (300 + 310 + ... + 370) = 13400. With 8 x 400 for the rest the full
        // cost is 16600, so the booked sum must lie above 16552 and not above 16600.
        for (int i = 0; i < 8; ++i)
            lotCost += 5 * (300 + 10 * i);
        const qint64 costed =
            value(f.db,
                  QStringLiteral(R"(SELECT SUM(purchase_price * delivery_quantity) FROM "sale_detail")"))
                .toLongLong();
        // Unit costs are truncated per line, so the sum may fall short by under a won per piece.
        QVERIFY2(costed <= lotCost + 8 * 400 && costed > lotCost + 8 * 400 - orders * pieces,
                 qPrintable(QString::number(costed)));
        // The settlement rows chain: each "before" is the "after" of the row before it.
        QSqlQuery q = f.db.select(QStringLiteral(
            R"(SELECT total_tab, end_total_tab FROM "sale_settlement" ORDER BY settlement_srl)"));
        // Starts at the fixture's 50000. Two stations that both read the same amount before
        // writing would break the chain at the second row.
        qint64 expected = 50000;
        while (q.next()) {
            QCOMPARE(q.value(0).toLongLong(), expected);
            expected = q.value(1).toLongLong();
        }
        // Also catches an empty or short result, for which the loop alone would pass: the chain
        // has to reach 98000.
        QCOMPARE(expected, 50000 + orders * pieces * price);
    }
};

// Generates a main() without a GUI application, so the tests need no display. The .moc include has
// to follow because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestPickingConfirm)
#include "test_picking_confirm.moc"
