/*
 * Checks how sale orders and returns are saved, changed and cancelled, against a test database
 * with a pinned clock. Most slots build a Fixture, seed rows, call SaveSaleOrder or
 * CancelSaleOrder with its station and recording board, then read the tables back with SQL. An
 * outbound order is numbered and waits in the _tmp tables, while a return goes straight to the
 * final tables and moves stock and receivable at once. Refused saves are checked for what they
 * must leave untouched. Two slots run a second connection in a thread, so that a save meets
 * another transaction still open.
 */
#include "core/station.h"
#include "orders/order_save.h"
#include "support/order_fixtures.h"
#include "support/scripted_dialogs.h"
#include "support/test_db.h"

#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <atomic>
#include <latch>
#include <thread>

using namespace velmora;

// Lets QTest::addColumn and QFETCH carry lists of SaleLine in a data table. The macro specialises
// a Qt template, so it stands outside any namespace and names the type in full.
Q_DECLARE_METATYPE(velmora::SaleLine)
using namespace velmora::test;

namespace {

// Quantities are given as cases, packs and pieces, which the tested code turns into cases *
// boxInEa + packs * ballInEa + pieces. With the default 12 and 6, the call with 3, 1 and 2 means
// 36 + 6 + 2 = 44 pieces. A price of 0 is allowed and stands for a line without a price.
SaleLine line(qint64 goods, const QString& name, qint64 price, qint64 cases, qint64 packs, qint64 pieces,
              qint64 box = 12, qint64 ball = 6)
{
    SaleLine l;
    l.goodsSrl = goods;
    l.goodsName = name;
    l.standardSize = QStringLiteral("1kg");
    l.price = price;
    l.cases = cases;
    l.packs = packs;
    l.pieces = pieces;
    l.boxInEa = box;
    l.ballInEa = ball;
    l.eaBarcode = QStringLiteral("880") + QString::number(goods);
    l.unit = QStringLiteral("EA");
    l.deliveryUnit = QStringLiteral("ea");
    l.standardPrice = price;
    return l;
}

// The start state of a test: partner 1 with a receivable of 20000, and goods 11 to 13 with 100
// pieces each in stock. Members are built in declaration order, so t and dialogs must stay above
// station, whose initialiser takes both; db refers to the same database the station works on.
struct Fixture
{
    TestDatabase t;
    ScriptedDialogs dialogs;
    Station station{t.db(), dialogs};
    RecordingBoard board;
    Database& db = t.db();

    Fixture()
    {
        // The expected rows spell this moment out as regdate 20240105 and regtime 102030, so the
        // literals below depend on it.
        db.pinClock(QDateTime(QDate(2024, 1, 5), QTime(10, 20, 30)));
        station.StaffSrl = QStringLiteral("7");
        station.StaffName = QStringLiteral("김직원");
        insertPartner(db, {.srl = 1, .company = QStringLiteral("한빛상회"), .totalTab = 20000});
        for (qint64 g : {11, 12, 13})
            insertGoods(db, {.srl = g, .name = QStringLiteral("품목%1").arg(g), .box = 12, .ball = 6, .stock = 100});
    }
    // An empty code asks for a new order. A code such as 2024010500003, eight digits of date and
    // five of number, names stored order 3 of 20240105 as the one to change. The loaded snapshot
    // is left unset here, and a change without one still goes through; a test of concurrent edits
    // has to set it.
    SaleOrder order(QList<SaleLine> lines, qint64 saleType = 0, const QString& code = {})
    {
        SaleOrder o;
        o.memberSrl = 1;
        o.discountCheck = QStringLiteral("Y");
        o.factoryType = QStringLiteral("N");
        o.saleType = saleType;
        o.orderCode = code;
        o.lines = lines;
        return o;
    }
    // Results are compared as text, so expected numbers are string literals too, and several
    // columns can be joined with || into one comparison.
    QString value(const QString& sql, const Params& p = {}) { return db.QueryValue(sql, p); }
};

} // namespace

// Qt Test runs the private slots in turn and feeds a slot from the _data slot of the same name.
// Database tests make their own Fixture, so none of them relies on rows left by another.
class TestOrderSave : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void namesAndTotals()
    {
        // The blanks around the first name must go before the suffix for the two other lines is
        // added. The third line is 12 pieces at price 0: it counts in the name but adds nothing to
        // the total.
        const QList<SaleLine> three{line(11, QStringLiteral(" 신라면 "), 1000, 3, 1, 2), line(12, {}, 500, 0, 0, 1),
                                    line(13, {}, 0, 1, 0, 0)};
        QCOMPARE(SaleNameOf(three), QStringLiteral("신라면외 2건"));
        QCOMPARE(SaleNameOf(three.mid(0, 1)), QStringLiteral("신라면"));
        QCOMPARE(LineQuantity(three.first()), std::optional<qint64>(44));
        QCOMPARE(OrderTotal(three), std::optional<qint64>(44000 + 500));
    }

    void newOutboundOrders()
    {
        Fixture f;
        const SaveResult first = SaveSaleOrder(
            f.station, f.board,
            f.order({line(11, QStringLiteral("신라면"), 1000, 3, 1, 2), line(12, QStringLiteral("과자"), 0, 0, 0, 5),
                     line(13, QStringLiteral("음료"), 700, 0, 2, 0)}));
        QCOMPARE(first.outcome, SaveOutcome::AddedOutbound);
        QCOMPARE(first.saleNo, 1);
        // This table keeps the last number given out for a day: it reads 1 now and 2 after the
        // second save.
        QCOMPARE(f.value(R"(SELECT sale_no FROM "sale_statement_tmp" WHERE regdate = '20240105')"), QStringLiteral("1"));
        QSqlQuery m = f.db.select(QStringLiteral(R"(SELECT regdate, regtime, sale_name, member_srl, order_type,
            sale_price, sale_type, delivery_state, delivery_price, discount_check, factory_type, order_mansrl,
            order_manname FROM "sale_master_tmp")"));
        QVERIFY(m.next());
        QStringList got;
        for (int i = 0; i < 13; ++i)
            got << m.value(i).toString();
        // The total is 44 * 1000 for goods 11, nothing for the 5 unpriced pieces of goods 12, and
        // 2 packs of 6 at 700, so 44000 + 8400 = 52400. delivery_price starts at 0, unlike that of
        // a return, which equals its sale_price.
        QCOMPARE(got, (QStringList{"20240105", "102030", "신라면외 2건", "1", "2", "52400", "0", "1", "0", "Y", "N",
                                   "7", "김직원"}));
        QCOMPARE(f.value(R"(SELECT order_quantity FROM "sale_detail_tmp" WHERE goods_srl = 11)"), QStringLiteral("44"));
        QCOMPARE(f.value(R"(SELECT COUNT(*) FROM "sale_detail_tmp" WHERE delivery_state = 1 AND sale_type = 0
                            AND officeman_srl = 7 AND man_name = '김직원')"),
                 QStringLiteral("3"));
        // detail_no counts from 1 in the order of the list, so the third line gets 3.
        QCOMPARE(f.value(R"(SELECT detail_no FROM "sale_detail_tmp" WHERE goods_srl = 13)"), QStringLiteral("3"));
        // last prices: priced lines only
        QCOMPARE(countRows(f.db, QStringLiteral("last_factory")), 2);
        QCOMPARE(f.board.calls, QStringList{QStringLiteral("Add1 20240105 1")});

        const SaveResult second =
            SaveSaleOrder(f.station, f.board, f.order({line(11, QStringLiteral("신라면"), 900, 0, 0, 1)}));
        QCOMPARE(second.saleNo, 2);
        QCOMPARE(f.value(R"(SELECT sale_no FROM "sale_statement_tmp" WHERE regdate = '20240105')"), QStringLiteral("2"));
        QCOMPARE(f.value(R"(SELECT sale_name FROM "sale_master_tmp" WHERE sale_no = 2)"), QStringLiteral("신라면"));
        // The later order replaces the 1000 stored by the first one, even though the new price is
        // lower.
        QCOMPARE(f.value(R"(SELECT factory_price FROM "last_factory" WHERE goods_srl = 11)"), QStringLiteral("900"));
    }

    void invalidOrdersStoreNothing()
    {
        Fixture f;
        SaleOrder noPartner = f.order({line(11, QStringLiteral("a"), 1, 0, 0, 1)});
        noPartner.memberSrl = 0;
        // No partner, no lines, and a line with goods number 0 are reported as an outcome. The
        // repeated goods below pass that check and fail in the database instead, so they surface
        // as a DbError.
        const QList<SaleOrder> cases{noPartner, f.order({}), f.order({line(0, {}, 0, 0, 0, 0)})};
        for (const SaleOrder& o : cases)
            QCOMPARE(SaveSaleOrder(f.station, f.board, o).outcome, SaveOutcome::Invalid);
        // the same goods twice breaks the line key: everything rolls back, the number too
        QVERIFY_THROWS_EXCEPTION(DbError, SaveSaleOrder(f.station, f.board,
                                                        f.order({line(11, QStringLiteral("a"), 5, 0, 0, 1),
                                                                 line(11, QStringLiteral("a"), 5, 0, 0, 1)})));
        for (const char* table : {"sale_master_tmp", "sale_detail_tmp", "sale_statement_tmp", "last_factory"})
            QCOMPARE(countRows(f.db, QString::fromLatin1(table)), 0);
        QVERIFY(f.board.calls.isEmpty());
        // The rollback must also close the transaction, or the next save on this connection would
        // start inside it.
        QVERIFY(!f.db.inTransaction());
    }

    void changedOrderReplacesLinesAndLogs()
    {
        Fixture f;
        // The order is dated the day before the pinned clock. That lets the test tell the order's
        // own date and time, which must survive the change, from the moment of the change, which
        // goes into the log.
        insertOrder(f.db, {.regdate = QStringLiteral("20240104"), .saleNo = 3, .orderType = 4, .state = 0,
                           .name = QStringLiteral("A"), .price = 10000, .regtime = QStringLiteral("080000")});
        insertLine(f.db, {.regdate = QStringLiteral("20240104"), .saleNo = 3, .goods = 11, .quantity = 10,
                          .price = 1000});
        insertLine(f.db, {.regdate = QStringLiteral("20240104"), .saleNo = 3, .goods = 12, .quantity = 1,
                          .price = 1000, .detailNo = 2});
        // The digit in the board call follows this field: ReLoad2 here, but Add1 and Delete1 in
        // the tests that leave it alone.
        f.station.ActiveMaster = QStringLiteral("2");
        // The new list drops goods 12, adds goods 13 and keeps goods 11 with no pieces and no
        // price. That empty line is still stored and counted in the name, while the total is 1
        // case of 12 at 1000, or 12000.
        const SaveResult r = SaveSaleOrder(
            f.station, f.board,
            f.order({line(13, QStringLiteral("B"), 1000, 1, 0, 0), line(11, QStringLiteral("C"), 0, 0, 0, 0)}, 0,
                    QStringLiteral("2024010400003")));
        QCOMPARE(r.outcome, SaveOutcome::Changed);
        QCOMPARE(f.value(R"(SELECT sale_name || '|' || sale_price || '|' || delivery_state || '|' || order_mansrl
                            FROM "sale_master_tmp")"),
                 QStringLiteral("B외 1건|12000|1|7"));
        // The new lines take the order's own regtime of 080000, not the 102030 at which they were
        // written.
        QCOMPARE(f.value(R"(SELECT COUNT(*) FROM "sale_detail_tmp" WHERE regdate = '20240104' AND sale_no = 3
                            AND regtime = '080000')"),
                 QStringLiteral("2"));
        QCOMPARE(f.value(R"(SELECT goods_srl FROM "sale_detail_tmp" WHERE detail_no = 1)"), QStringLiteral("13"));
        QSqlQuery log = f.db.select(QStringLiteral(R"(SELECT table_name, table_regdate, table_regtime, table_srl,
            regdate, regtime, job_gubun, job_title, job_note, officeman_srl FROM "Tsystem_log")"));
        QVERIFY(log.next());
        QStringList got;
        for (int i = 0; i < 10; ++i)
            got << log.value(i).toString();
        // The table_ columns point at the changed order, while regdate and regtime tell when it
        // was changed. The code u marks a change, where a cancellation writes d. The note puts the
        // old name and total before the new ones, so these must be read before the master row is
        // overwritten.
        QCOMPARE(got, (QStringList{"sale_master_tmp", "20240104", "080000", "3", "20240105", "102030", "u",
                                   "발주 수정", "A[10000] 에서 B외 1건[12000] 로 주문내용 수정함", "7"}));
        QCOMPARE(f.board.calls, QStringList{QStringLiteral("ReLoad2 20240104 3")});
        // no number is taken for a change
        QCOMPARE(countRows(f.db, QStringLiteral("sale_statement_tmp")), 0);
    }

    // An order confirmed, sent to picking or cancelled elsewhere after it was loaded.
    void changedOrderAlreadyProcessed_data()
    {
        QTest::addColumn<int>("state"); // -1: the row is gone
        QTest::newRow("cancelled or confirmed") << -1;
        QTest::newRow("in picking") << 2;
    }
    void changedOrderAlreadyProcessed()
    {
        QFETCH(int, state);
        Fixture f;
        if (state >= 0) {
            insertOrder(f.db, {.saleNo = 3, .state = state, .name = QStringLiteral("A"), .price = 10000});
            insertLine(f.db, {.saleNo = 3, .goods = 11, .quantity = 10, .price = 1000});
        }
        const SaveResult r = SaveSaleOrder(f.station, f.board,
                                           f.order({line(13, QStringLiteral("B"), 1000, 1, 0, 0)}, 0,
                                                   QStringLiteral("2024010500003")));
        QCOMPARE(r.outcome, SaveOutcome::AlreadyProcessed);
        QCOMPARE(countRows(f.db, QStringLiteral("sale_detail_tmp")), state >= 0 ? 1 : 0);
        QCOMPARE(countRows(f.db, QStringLiteral("sale_detail_tmp"), QStringLiteral("goods_srl = 13")), 0);
        QCOMPARE(countRows(f.db, QStringLiteral("Tsystem_log")), 0);
        // The refused line has a price of 1000, which a successful save would have remembered as
        // the last price.
        QCOMPARE(countRows(f.db, QStringLiteral("last_factory")), 0);
        QVERIFY(f.board.calls.isEmpty());
    }

    // Lines or totals beyond their limits (as a stored order may hold them) are refused
    // before anything is written, naming the figure.
    void tooLargeStoresNothing_data()
    {
        QTest::addColumn<QList<SaleLine>>("lines");
        QTest::addColumn<int>("limit");
        // The zero-based index of the line at fault, or -1 when the order total is over its limit
        // and no single line is to blame.
        QTest::addColumn<int>("line");
        // 99,999,998 cases of 20 and 19 pieces: 1,999,999,979 pieces
        QTest::newRow("line pieces") << QList<SaleLine>{line(12, {}, 1, 0, 0, 1),
                                                        line(11, QStringLiteral("a"), 7, 99'999'998, 0, 19,
                                                             20)}
                                     << int(OrderLimit::LineQuantity) << 1;
        // 999,999,999 cases of 12 are 11,999,999,988 pieces, and their amount would be about
        // 1.2e19, past the 9.2e18 a qint64 can hold. The breach named is the quantity, so the
        // pieces must be checked before they are multiplied by the price.
        QTest::newRow("beyond 64 bits")
            << QList<SaleLine>{line(11, QStringLiteral("a"), 999'999'999, 999'999'999, 0, 0)}
            << int(OrderLimit::LineQuantity) << 0;
        // 1001 pieces are an acceptable quantity, but 1001 * 999,999,999 = 1,000,999,998,999 is
        // too much for one line.
        QTest::newRow("line amount") << QList<SaleLine>{line(11, QStringLiteral("a"), 999'999'999, 0, 0,
                                                             1001)}
                                     << int(OrderLimit::LineAmount) << 0;
        // A line of 600 * 999,999,999 = 599,999,999,400 passes; two of them make
        // 1,199,999,998,800, which is over the limit for the order.
        QTest::newRow("order total") << QList<SaleLine>{line(11, QStringLiteral("a"), 999'999'999, 0, 0, 600),
                                                        line(12, QStringLiteral("b"), 999'999'999, 0, 0, 600)}
                                     << int(OrderLimit::OrderTotal) << -1;
    }
    void tooLargeStoresNothing()
    {
        QFETCH(QList<SaleLine>, lines);
        QFETCH(int, limit);
        // This local hides the helper line() for the rest of the function, so lines have to be
        // built in the data slot.
        QFETCH(int, line);
        Fixture f;
        // Outbound orders and returns are stored in different tables, so both paths have to be
        // shown to refuse the same figures.
        for (qint64 saleType : {0, 1}) {
            const SaveResult r = SaveSaleOrder(f.station, f.board, f.order(lines, saleType));
            QCOMPARE(r.outcome, SaveOutcome::TooLarge);
            QCOMPARE(int(r.breach.limit), limit);
            QCOMPARE(r.breach.line, qsizetype(line));
        }
        // a stored order loaded for a change is checked the same way
        insertOrder(f.db, {.saleNo = 3, .name = QStringLiteral("A"), .price = 10000});
        insertLine(f.db, {.saleNo = 3, .goods = 11, .quantity = 10, .price = 1000});
        SaleOrder edited = f.order(lines, 0, QStringLiteral("2024010500003"));
        QCOMPARE(SaveSaleOrder(f.station, f.board, edited).outcome, SaveOutcome::TooLarge);
        QCOMPARE(countRows(f.db, QStringLiteral("sale_detail_tmp")), 1);
        QCOMPARE(f.value(QStringLiteral(R"(SELECT sale_price FROM "sale_master_tmp")")),
                 QStringLiteral("10000"));
        // sale_master and sale_settlement speak for the return, sale_statement_tmp for a number
        // not being drawn, and Tsystem_log for the refused change.
        for (const char* table : {"sale_master", "sale_statement_tmp", "sale_settlement", "Tsystem_log"})
            QCOMPARE(countRows(f.db, QString::fromLatin1(table)), 0);
        QVERIFY(f.board.calls.isEmpty());
    }

    // A device joins the loaded order in a transaction still open when the save begins:
    // the save waits for it, sees its line and stores nothing.
    void deviceLineDuringTheSaveIsKept()
    {
        Fixture f;
        insertOrder(f.db, {.saleNo = 3, .name = QStringLiteral("A"), .price = 10000});
        insertLine(f.db, {.saleNo = 3, .goods = 11, .quantity = 10, .price = 1000});
        SaleOrder edited =
            f.order({line(11, QStringLiteral("A"), 1000, 1, 0, 0)}, 0, QStringLiteral("2024010500003"));
        // The snapshot holds the total, then goods, quantity and price of a line, as they stood
        // when the order was loaded. The device's extra line makes the stored rows differ from it,
        // and that is what stops the save.
        edited.loaded = OrderSnapshot{10000, {{11, 10, 1000}}};

        std::latch joined(1);
        std::atomic<bool> failed = false;
        std::thread device([&] {
            try {
                auto db = f.t.secondConnection();
                Transaction tx(*db);
                insertLine(*db, {.saleNo = 3, .goods = 12, .quantity = 2, .price = 500, .detailNo = 2});
                db->ExecCommand(QStringLiteral(R"(UPDATE "sale_master_tmp" SET sale_price = sale_price + 1000
                                                  WHERE regdate = '20240105' AND sale_no = 3)"));
                // Released after the writes but before the commit, so the save starts against an
                // uncommitted line. The sleep holds the transaction open long enough for the save
                // to run into it.
                joined.count_down();
                QThread::msleep(300);
                tx.commit();
            } catch (const std::exception& e) {
                qWarning("device failed: %s", e.what());
                failed = true;
                joined.count_down();
            }
        });
        joined.wait();
        const SaveResult r = SaveSaleOrder(f.station, f.board, edited);
        // Joined before the first check, because a failing check returns from the function and
        // destroying a joinable std::thread ends the program.
        device.join();
        QVERIFY(!failed);
        QCOMPARE(r.outcome, SaveOutcome::ChangedElsewhere);
        QCOMPARE(f.value(R"(SELECT COUNT(*) FROM "sale_detail_tmp" WHERE sale_no = 3)"), QStringLiteral("2"));
        QCOMPARE(f.value(R"(SELECT order_quantity FROM "sale_detail_tmp" WHERE goods_srl = 11)"),
                 QStringLiteral("10"));
        // The device's 2 pieces at 500 account for the step from 10000 to 11000; the refused edit
        // would have made it 12000.
        QCOMPARE(f.value(R"(SELECT sale_price FROM "sale_master_tmp")"), QStringLiteral("11000"));
        QCOMPARE(countRows(f.db, QStringLiteral("Tsystem_log")), 0);
        QVERIFY(f.board.calls.isEmpty());

        // with what it holds now, the change goes through and reports what it stored
        edited.loaded = ReadOrderSnapshot(f.db, QStringLiteral("20240105"), 3);
        QCOMPARE(*edited.loaded, (OrderSnapshot{11000, {{11, 10, 1000}, {12, 2, 500}}}));
        const SaveResult again = SaveSaleOrder(f.station, f.board, edited);
        QCOMPARE(again.outcome, SaveOutcome::Changed);
        // A change replaces the lines as a whole, so once the snapshot matches, the device's line
        // goes too and 12 pieces at 1000 remain. The returned snapshot equals a fresh read, so it
        // can serve as loaded for the next change.
        QCOMPARE(again.stored, (OrderSnapshot{12000, {{11, 12, 1000}}}));
        QCOMPARE(ReadOrderSnapshot(f.db, QStringLiteral("20240105"), 3), again.stored);
    }

    void returnStoredAtOnce()
    {
        Fixture f;
        // Number 4 belongs to another partner, yet the return below gets 5: settlement numbers run
        // across partners.
        f.db.ExecCommand(QStringLiteral(R"(INSERT INTO "sale_settlement" (settlement_srl, member_srl) VALUES (4, 9))"));
        const SaveResult r = SaveSaleOrder(
            f.station, f.board,
            f.order({line(11, QStringLiteral("신라면"), 100, 1, 1, 2), line(12, QStringLiteral("과자"), 150, 0, 0, 12)},
                    1));
        QCOMPARE(r.outcome, SaveOutcome::StoredReturn);
        // 1 case, 1 pack and 2 pieces are 20 pieces at 100; the second line is 12 pieces at 150.
        QCOMPARE(r.total, 2000 + 1800);
        QCOMPARE(countRows(f.db, QStringLiteral("sale_master_tmp")), 0);
        QCOMPARE(countRows(f.db, QStringLiteral("sale_detail_tmp")), 0);
        // The fixture asks for discount_check Y, but a return is stored with N. It also enters at
        // delivery state 3 with date, time and staff filled in, where a new outbound order starts
        // at state 1.
        QCOMPARE(f.value(R"(SELECT sale_type || '|' || delivery_state || '|' || order_type || '|' || sale_price || '|' ||
                            delivery_date || delivery_time || '|' || discount_check || factory_type || '|' ||
                            delivery_mansrl || delivery_manname FROM "sale_master")"),
                 QStringLiteral("1|3|2|3800|20240105102030|NN|7김직원"));
        // the returned amounts are the delivered ones, so the status lists show them
        QCOMPARE(f.value(R"(SELECT delivery_price FROM "sale_master")"), QStringLiteral("3800"));
        QCOMPARE(f.value(R"(SELECT SUM(delivery_quantity * delivery_price) FROM "sale_detail"
                            WHERE regdate = '20240105')"),
                 QStringLiteral("3800"));
        QSqlQuery s = f.db.select(QStringLiteral(R"(SELECT settlement_srl, regdate, regtime, sale_no, member_srl,
            total_tab, sale_price, end_total_tab, datatype, save_regdate, save_regtime, officeman_srl, officeman_name
            FROM "sale_settlement" WHERE member_srl = 1)"));
        QVERIFY(s.next());
        QStringList got;
        for (int i = 0; i < 13; ++i)
            got << s.value(i).toString();
        // total_tab and end_total_tab are the balance before and after: 20000 - 3800 = 16200,
        // which the member row must show as well.
        QCOMPARE(got, (QStringList{"5", "20240105", "102030", "1", "1", "20000", "3800", "16200", "1", "20240105",
                                   "102030", "7", "김직원"}));
        QCOMPARE(f.value(R"(SELECT total_tab || '|' || last_order_date FROM "member" WHERE member_srl = 1)"),
                 QStringLiteral("16200|2024-01-05"));
        // returned pieces are back in stock
        QCOMPARE(f.value(R"(SELECT system_stock FROM "goods" WHERE goods_srl = 11)"), QStringLiteral("120"));
        QCOMPARE(f.value(R"(SELECT system_stock FROM "goods" WHERE goods_srl = 12)"), QStringLiteral("112"));
        // A return draws its number from the same daily counter as an outbound order.
        QCOMPARE(f.value(R"(SELECT sale_no FROM "sale_statement_tmp")"), QStringLiteral("1"));
        QVERIFY(f.board.calls.isEmpty());
    }

    // Another station books on the same partner between the two statements of a return:
    // the receivable still moves by both amounts, and the settlement rows chain.
    void returnReceivableIsAtomic()
    {
        if (!usingPostgres())
            QSKIP("needs two live connections to a server");
        Fixture f;
        std::latch locked(1);
        std::thread other([&] {
            Database db2(f.t.config());
            db2.open();
            // The update in an open transaction keeps the member row locked until CommitWork, so
            // the return, started once the latch opens, has to wait.
            db2.StartWork();
            db2.ExecCommand(QStringLiteral(R"(UPDATE "member" SET total_tab = total_tab + 1000 WHERE member_srl = 1)"));
            locked.count_down();
            QThread::msleep(300);
            db2.CommitWork();
        });
        locked.wait();
        // blocks on the partner's row until the other station commits
        SaveSaleOrder(f.station, f.board, f.order({line(11, QStringLiteral("a"), 500, 0, 0, 2)}, 1));
        other.join();
        // 20000 + 1000 from the other station - 1000 for 2 pieces at 500. A return working from
        // the balance as it was before the wait would store 19000 and lose the other booking.
        QCOMPARE(f.value(R"(SELECT total_tab FROM "member" WHERE member_srl = 1)"), QStringLiteral("20000"));
        QCOMPARE(f.value(R"(SELECT total_tab || '>' || end_total_tab FROM "sale_settlement")"),
                 QStringLiteral("21000>20000"));
    }

    void cancelLoadedOrder()
    {
        Fixture f;
        insertOrder(f.db, {.saleNo = 3, .name = QStringLiteral("라면 외 1건"), .regtime = QStringLiteral("081500")});
        insertLine(f.db, {.saleNo = 3, .goods = 11});
        insertLine(f.db, {.saleNo = 3, .goods = 12, .detailNo = 2});
        QCOMPARE(CancelSaleOrder(f.station, f.board, QStringLiteral("2024010500003")), SaleCancelResult::Cancelled);
        QCOMPARE(countRows(f.db, QStringLiteral("sale_master_tmp")), 0);
        QCOMPARE(countRows(f.db, QStringLiteral("sale_detail_tmp")), 0);
        // The order's name and time end up in the log, so they must be read before its rows are
        // deleted. Here the name is the title and the note stays empty, while a change has a fixed
        // title and puts the names in the note.
        QCOMPARE(f.value(R"(SELECT table_regtime || '|' || table_srl || '|' || job_gubun || '|' || job_title || '|' ||
                            job_note || '|' || man_name FROM "Tsystem_log")"),
                 QStringLiteral("081500|3|d|라면 외 1건||김직원"));
        QCOMPARE(f.board.calls, QStringList{QStringLiteral("Delete1 20240105 3")});
        // With the row gone, a second cancellation reports that and adds no second log row.
        QCOMPARE(CancelSaleOrder(f.station, f.board, QStringLiteral("2024010500003")),
                 SaleCancelResult::AlreadyProcessed);
        QCOMPARE(countRows(f.db, QStringLiteral("Tsystem_log")), 1);
    }

    void lastPriceRule()
    {
        Fixture f;
        // The ordered 850 replaces 800, the equal 900 stays as it is, and a price of 0 counts as
        // no price, so 1000 is kept.
        f.db.ExecCommand(QStringLiteral(R"(INSERT INTO "last_factory" (member_srl, goods_srl, factory_price)
                                           VALUES (1, 11, 800), (1, 12, 900), (1, 13, 1000))"));
        SaveSaleOrder(f.station, f.board,
                      f.order({line(11, QStringLiteral("a"), 850, 0, 0, 1), line(12, QStringLiteral("b"), 900, 0, 0, 1),
                               line(13, QStringLiteral("c"), 0, 0, 0, 1)}));
        QCOMPARE(f.value(R"(SELECT factory_price FROM "last_factory" WHERE goods_srl = 11)"), QStringLiteral("850"));
        QCOMPARE(f.value(R"(SELECT factory_price FROM "last_factory" WHERE goods_srl = 12)"), QStringLiteral("900"));
        QCOMPARE(f.value(R"(SELECT factory_price FROM "last_factory" WHERE goods_srl = 13)"), QStringLiteral("1000"));
    }
};

// Runs the slots under a QCoreApplication, without a GUI. The moc include has to follow the class,
// since Q_OBJECT is used in a .cpp file.
QTEST_GUILESS_MAIN(TestOrderSave)
#include "test_order_save.moc"
