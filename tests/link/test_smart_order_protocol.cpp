/*
 * Tests the request and reply text of an ordering app's protocol against a test database: sign-up
 * and login, goods lists with a partner's own prices, and orders that open a new sale or join a
 * waiting one. A test fills tables through fixture helpers, hands a request string to run() with a
 * context that records the identity and the board calls, then compares the replies and reads the
 * stored rows back. A request is a code with fields split by |, parts split by ^ and a closing $.
 * Tests that compare stored dates pin the database clock before sending anything.
 */
#include "core/password.h"
#include "link/fake_context.h"
#include "link/smart_order_protocol.h"
#include "orders/order_fixtures.h"
#include "support/test_db.h"

#include <QTest>
#include <future>
#include <thread>

using namespace velmora;
using namespace velmora::test;

namespace {

// Pinned as the database clock, so new rows read back as 20240305 and 091011 and the expected
// strings can be written out in full.
const QDateTime kMorning(QDate(2024, 3, 5), QTime(9, 10, 11));
const QString kShopTel = QStringLiteral("031-555-0100");
const QString kTel = QStringLiteral("01012345678");

// Returns the count as text, so callers compare it with strings such as "1". The table name is
// pasted into the SQL because a bound value cannot stand for an identifier.
QString count(Database& db, const QString& table)
{
    return value(db, QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table));
}

// Partner 7 on kTel (level 72) and goods 1..3 packed 6 per inner pack, 24 per case.
void orderFixture(Database& db)
{
    // At level 72 the partner pays the base price passed to levelPrices() plus 2, so goods 1, 2
    // and 3 cost 1002, 2002 and 3002 in the order tests.
    addPartner(db, {.srl = 7, .tel = kTel, .level = 72, .discountCheck = QStringLiteral("Y")});
    // The leading space of the name survives in the order line's goods_name but must be gone from
    // the order's sale_name.
    addGoods(db, {.srl = 1,
                  .name = QStringLiteral(" 신라면"),
                  .ea = QStringLiteral("8801"),
                  .ballIn = 6,
                  .boxIn = 24,
                  .deliveryUnit = QStringLiteral("box"),
                  .deliveryEa = 24,
                  .prices = levelPrices(1000)});
    // Goods 2 has pack sizes of its own: an inner pack is 5 pieces here, not the 6 of goods 1. The
    // joining test depends on that 5.
    addGoods(db, {.srl = 2,
                  .name = QStringLiteral("짜파게티"),
                  .ballIn = 5,
                  .boxIn = 40,
                  .prices = levelPrices(2000)});
    addGoods(db, {.srl = 3, .name = QStringLiteral("너구리"), .prices = levelPrices(3000)});
    addGoods(db, {.srl = 4, .name = QStringLiteral("가격없음")}); // no price row
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. Each test builds its own TestDatabase and context, so no test relies on
// rows or a login left by another.
class TestSmartOrderProtocol : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void gateAndLinkTest()
    {
        TestDatabase t;
        SmartOrderProtocol app;
        FakeContext ctx(t.db());
        QVERIFY(app.isOpenRequest(QStringLiteral("SMPOL0000")) &&
                app.isOpenRequest(QStringLiteral("SMPOL0001")));
        QVERIFY(!app.isOpenRequest(QStringLiteral("SMPOL0002")) &&
                !app.isOpenRequest(QStringLiteral("SMPOL0003")));
        // Field 1 is the telephone that follows the code, as in SMPOL0003|010. The link test
        // carries no identity, hence -1 for SMPOL0000.
        QCOMPARE(app.identityField(QStringLiteral("SMPOL0002")), 1);
        QCOMPARE(app.identityField(QStringLiteral("SMPOL0003")), 1);
        QCOMPARE(app.identityField(QStringLiteral("SMPOL0000")), -1);
        QCOMPARE(app.replyPrefix(), QStringLiteral("SMPOS"));
        QCOMPARE(run(app, ctx, QStringLiteral("SMPOL0000$")), QStringList{QStringLiteral("SMPOS0000^OK$")});
        // An unknown code is dropped without a reply, not answered with NO.
        QCOMPARE(run(app, ctx, QStringLiteral("SMPOL0009|x^y$")), QStringList());
        // A failure reply keeps the four digits of the request code and swaps the prefix SMPOL for
        // SMPOS.
        QCOMPARE(app.failureReply(wireRequest(QStringLiteral("SMPOL0002|010$"))),
                 QStringLiteral("SMPOS0002^NO$"));
        QCOMPARE(app.failureReply(wireRequest(QStringLiteral("SMPOL0003|010$"))),
                 QStringLiteral("SMPOS0003^NO$"));
    }

    // Walks one telephone through its states: unknown gives NEW, known but not approved gives
    // ALLOW, approved gives OK. The same login text is sent each time, so only the member row
    // decides the answer.
    void signUpThenAllowThenLogin()
    {
        TestDatabase t;
        Database& db = t.db();
        db.pinClock(kMorning);
        // Member 41 is already on file, so the sign-up is expected to get 42, the next number.
        addPartner(db, {.srl = 41, .tel = QStringLiteral("0311111111")});
        SmartOrderProtocol app;
        FakeContext ctx(db);
        ctx.station().ShopTel = kShopTel;
        const QString login = QStringLiteral("SMPOL0001^") + kTel +
                              QStringLiteral("|pw1|새상회|경기|수원시|영통동|x|33|101동$");
        // a name or address the devices could not be sent back is no sign-up
        for (const QString& bad : {QStringLiteral("|pw1|새\t상회|경기|수원시|영통동|x|33|101동$"),
                                   QStringLiteral("|pw1|새상회|경기|수원시|영통동|x|33|101\x7f동$")})
            QCOMPARE(run(app, ctx, QStringLiteral("SMPOL0001^") + kTel + bad),
                     QStringList{QStringLiteral("SMPOS0001^NO$")});
        // Still only member 41: both refused sign-ups left no row behind.
        QCOMPARE(count(db, QStringLiteral("member")), QStringLiteral("1"));

        QCOMPARE(run(app, ctx, login), QStringList{QStringLiteral("SMPOS0001^NEW|") + kShopTel + u'$'});
        // The columns are glued into one string so that a single comparison covers the row. In SQL
        // a NULL operand makes the whole || result NULL, so this also proves that no listed column
        // is NULL. Reading the packed parts: 2N80 is user_type 2, user_allow N and user_level 80;
        // 0N00 is user_group 0, factory_type N, user_regtype 0 and manager 0.
        QCOMPARE(
            value(db,
                  QStringLiteral(
                      R"(SELECT member_srl || '|' || user_id || '|' || user_name || '|' || user_company || '|'
            || user_sido || user_gugun || user_dong || user_ri || user_bunji || user_apt || '|' || regdate || regtime || '|'
            || user_type || user_allow || user_level || '|' || user_group || factory_type || user_regtype || manager || '|'
            || user_id_tmp || '|' || allow_mailling || allow_message || '|' || monday_week || sunday_week
            FROM "member" WHERE user_tel = :vtel)"),
                  {{"vtel", kTel}}),
            QStringLiteral("42|01012345678|새상회|새상회|경기수원시영통동x33101동|20240305091011|2N80|0N00|"
                           "01012345678|NN|00"));
        const QString stored =
            value(db, QStringLiteral(R"(SELECT user_password FROM "member" WHERE member_srl = 42)"));
        // The password must not be stored as sent. It has to be a hash that checkPassword()
        // accepts for pw1.
        QVERIFY(isPasswordHash(stored));
        QVERIFY(checkPassword(stored, QStringLiteral("pw1")).match);
        // Signing up is not logging in, so the connection gets no identity yet.
        QVERIFY(ctx.record.identity.isEmpty());

        // not approved yet; a wrong password is told apart
        QCOMPARE(run(app, ctx, login), QStringList{QStringLiteral("SMPOS0001^ALLOW|") + kShopTel + u'$'});
        // The password is judged before the approval: a wrong one gets NO even though the member
        // would otherwise get ALLOW.
        QCOMPARE(run(app, ctx, QStringLiteral("SMPOL0001^") + kTel + QStringLiteral("|pw2|새상회$")),
                 QStringList{QStringLiteral("SMPOS0001^NO$")});
        QVERIFY(ctx.record.identity.isEmpty());
        // Member 41 and the new one. Repeating the sign-up text for a known telephone must not add
        // a second row.
        QCOMPARE(count(db, QStringLiteral("member")), QStringLiteral("2"));

        // Stands in for the approval in the office; user_allow is the only column that changes
        // between ALLOW and OK.
        db.ExecCommand(QStringLiteral(R"(UPDATE "member" SET user_allow = 'Y' WHERE member_srl = 42)"));
        // OK returns the name and the address parts in the order in which the sign-up sent them,
        // with a | after the last one as well.
        QCOMPARE(run(app, ctx, login),
                 QStringList{QStringLiteral("SMPOS0001^OK|새상회|경기|수원시|영통동|x|33|101동|$")});
        // The identity is the telephone, not the member number 42.
        QCOMPARE(ctx.record.identity, kTel);
        QVERIFY(ctx.logins.isEmpty()); // this server keeps no connection list
    }

    // Old rows may hold a password in clear text. A login that matches it succeeds and replaces it
    // with a hash, while a failed login must leave it alone.
    void clearTextPasswordIsHashedOnceAccepted()
    {
        TestDatabase t;
        Database& db = t.db();
        addPartner(db, {.srl = 7,
                        .company = QStringLiteral("가나상회"),
                        .tel = kTel,
                        .password = QStringLiteral(" old1 ")});
        SmartOrderProtocol app;
        FakeContext ctx(db);
        QCOMPARE(run(app, ctx, QStringLiteral("SMPOL0001^") + kTel + QStringLiteral("|wrong$")),
                 QStringList{QStringLiteral("SMPOS0001^NO$")});
        // The wrong attempt must not have hashed anything: the clear text is still there.
        QCOMPARE(value(db, QStringLiteral(R"(SELECT user_password FROM "member")")), QStringLiteral("old1"));
        // The first 17 characters reach exactly to the end of the company name: 9 for the code, 1
        // for ^, 2 for OK, 1 for | and 4 for the name. value(0) gives an empty string when there
        // is no reply, so the comparison fails instead of reading past the list.
        QCOMPARE(
            run(app, ctx, QStringLiteral("SMPOL0001^") + kTel + QStringLiteral("|old1$")).value(0).left(17),
            QStringLiteral("SMPOS0001^OK|가나상회"));
        const QString stored = value(db, QStringLiteral(R"(SELECT user_password FROM "member")"));
        QVERIFY(isPasswordHash(stored) && checkPassword(stored, QStringLiteral("old1")).match);
        // without a telephone or password nobody is created or logged in
        FakeContext other(db);
        // A fresh context is used because ctx already holds an identity from the accepted login.
        // First both fields are missing, then only the password, for a telephone that is not on
        // file and would otherwise count as a sign-up.
        QCOMPARE(run(app, other, QStringLiteral("SMPOL0001$")), QStringList{QStringLiteral("SMPOS0001^NO$")});
        QCOMPARE(run(app, other, QStringLiteral("SMPOL0001^01099990000$")),
                 QStringList{QStringLiteral("SMPOS0001^NO$")});
        QCOMPARE(count(db, QStringLiteral("member")), QStringLiteral("1"));
        QVERIFY(other.record.identity.isEmpty());
    }

    void goodsWithThePartnersPrices_data()
    {
        QTest::addColumn<QString>("tel");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("reply");
        // Fields of one goods entry: number, name, price, unit, barcode, pieces per inner pack,
        // pieces per case, delivery unit and its pieces. %1 is left open for the price, which
        // differs between rows.
        const QString a = QStringLiteral("1|가 라면|%1|봉|8801|6|24|box|24");
        const QString b = QStringLiteral("2|나 라면|%1|봉|8802|0|0|ea|1");
        const QString c = QStringLiteral("3|다 100%|%1|봉|8803|0|0|ea|1");
        // Goods 2 has a discount of 10 percent for partner 7: 2002 less 200.2 is 1801.8, rounded
        // to 1802. The others keep their level price of 1002 and 3002.
        QTest::newRow("new, each its own level price")
            << kTel << "new"
            << QStringLiteral("SMPOS0002|3^") + a.arg(1002) + u'^' + b.arg(1802) + u'^' + c.arg(3002) + u'$';
        // The goods are still listed for a telephone that is not on file; only the prices drop to
        // 0.
        QTest::newRow("unknown telephone: price 0")
            << "0319999999"
            << "new" << QStringLiteral("SMPOS0002|3^") + a.arg(0) + u'^' + b.arg(0) + u'^' + c.arg(0) + u'$';
        QTest::newRow("event") << kTel << "event" << QStringLiteral("SMPOS0002|1^") + b.arg(1802) + u'$';
        QTest::newRow("goods number")
            << kTel << "goods_srl|3" << QStringLiteral("SMPOS0002|1^") + c.arg(3002) + u'$';
        // The dash is dropped before the look-up, so 880-2 finds barcode 8802.
        QTest::newRow("barcode of digits")
            << kTel << "barcode|880-2" << QStringLiteral("SMPOS0002|1^") + b.arg(1802) + u'$';
        // With nothing left after dropping the non-digits, the answer must be an empty result and
        // not every goods row.
        QTest::newRow("barcode without digits") << kTel << "barcode|abc" << QStringLiteral("SMPOS0002|0^NO$");
        QTest::newRow("name with % itself")
            << kTel << "name|100%" << QStringLiteral("SMPOS0002|1^") + c.arg(3002) + u'$';
        // Goods 4 also has this word in its name but is left out, as its saleStop is N.
        QTest::newRow("name") << kTel << "name|라면"
                              << QStringLiteral("SMPOS0002|2^") + a.arg(1002) + u'^' + b.arg(1802) + u'$';
        QTest::newRow("stopped goods are not listed")
            << kTel << "goods_srl|4" << QStringLiteral("SMPOS0002|0^NO$");
    }
    void goodsWithThePartnersPrices()
    {
        QFETCH(QString, tel);
        QFETCH(QString, body);
        QFETCH(QString, reply);
        TestDatabase t;
        Database& db = t.db();
        addPartner(db, {.srl = 7, .tel = kTel, .level = 72});
        // The value of saleStop reads the other way round from its name: goods with Y are listed
        // and goods with N are not.
        auto goods = [&](qint64 srl, const QString& name, qint64 isNew, qint64 isEvent,
                         const QString& saleStop) {
            GoodsRow g{.srl = srl,
                       .name = name,
                       .menu = 1,
                       .menuItem = srl,
                       .ea = QStringLiteral("880%1").arg(srl),
                       .unit = QStringLiteral("봉"),
                       .saleStop = saleStop,
                       .typeNew = isNew,
                       .typeEvent = isEvent,
                       .prices = levelPrices(srl * 1000)};
            // Only goods 1 gets pack sizes. The others keep the defaults of the row, which the
            // reply shows as 0|0|ea|1.
            if (srl == 1) {
                g.ballIn = 6;
                g.boxIn = 24;
                g.deliveryUnit = QStringLiteral("box");
                g.deliveryEa = 24;
            }
            addGoods(db, g);
        };
        // Inserted as 3, 1, 2 while the replies expect 1, 2, 3, so a reply in insertion order
        // would fail.
        goods(3, QStringLiteral("다 100%"), 1, 0, QStringLiteral("Y"));
        goods(1, QStringLiteral("가 라면"), 1, 0, QStringLiteral("Y"));
        goods(2, QStringLiteral("나 라면"), 1, 1, QStringLiteral("Y"));
        goods(4, QStringLiteral("라 라면"), 1, 1, QStringLiteral("N"));
        addDiscount(db, 1, 2, 7, QStringLiteral("10"));
        SmartOrderProtocol app;
        FakeContext ctx(db);
        QCOMPARE(run(app, ctx, QStringLiteral("SMPOL0002|") + tel + u'^' + body + u'$'), QStringList{reply});
    }

    // With no open order for the partner, the request creates a master row, one detail row per
    // goods and the day's statement row, and tells the board to add the order.
    void orderOpensANewOrder()
    {
        TestDatabase t;
        Database& db = t.db();
        db.pinClock(kMorning);
        orderFixture(db);
        SmartOrderProtocol app;
        FakeContext ctx(db);
        // 1 case, 2 inner packs and 3 pieces of goods 1: 24 + 12 + 3 = 39 pieces
        QCOMPARE(run(app, ctx, QStringLiteral("SMPOL0003|") + kTel + QStringLiteral("^1|1|2|3^3|0|0|2$")),
                 QStringList{QStringLiteral("SMPOS0003^OK$")});
        QCOMPARE(ctx.boardCalls.calls, QStringList{QStringLiteral("Add1 20240305 1")});
        // The price is 39 * 1002 + 2 * 3002 = 45082. The name is that of the first goods, trimmed,
        // plus a count of the others. 0104 reads as discount_price 0, delivery_state 1, sale_type
        // 0 and order_type 4; YN is the partner's discount_check followed by factory_type.
        QCOMPARE(
            value(
                db,
                QStringLiteral(
                    R"(SELECT regdate || regtime || '|' || sale_no || '|' || sale_name || '|' || member_srl || '|'
            || sale_price || '|' || discount_price || delivery_state || sale_type || order_type || '|' || discount_check
            || factory_type || '|' || order_mansrl FROM "sale_master_tmp")")),
            QStringLiteral("20240305091011|1|신라면 외 1건|7|45082|0104|YN|0"));
        // Pack sizes and delivery unit are copied from the goods into the line. 000 means nothing
        // is delivered yet, and 10 is detail_no 1 with sale_type 0.
        QCOMPARE(
            value(
                db,
                QStringLiteral(
                    R"(SELECT regtime || '|' || ea_barcode || '|' || goods_name || '|' || ball_in_ea || '|' || box_in_ea
            || '|' || delivery_unit || delivery_ea || '|' || order_quantity || '|' || order_price || '|' || delivery_quantity
            || delivery_price || delivery_state || '|' || detail_no || sale_type FROM "sale_detail_tmp" WHERE goods_srl = 1)")),
            QStringLiteral("091011|8801| 신라면|6|24|box24|39|1002|000|10"));
        QCOMPARE(
            value(
                db,
                QStringLiteral(
                    R"(SELECT order_quantity || '|' || detail_no FROM "sale_detail_tmp" WHERE goods_srl = 3)")),
            QStringLiteral("2|2"));
        // The statement row keeps the last sale number used on a day; here the first order of the
        // day took 1.
        QCOMPARE(value(db, QStringLiteral(R"(SELECT regdate || '|' || sale_no FROM "sale_statement_tmp")")),
                 QStringLiteral("20240305|1"));
    }

    void orderJoinsTheOpenPdaOrder()
    {
        TestDatabase t;
        Database& db = t.db();
        db.pinClock(kMorning);
        // The open order is from the day before. The partner and the waiting state decide whether
        // a request joins it, not the date.
        orderFixture(db);
        // an open PDA order (state 1) of the partner with 3 pieces of goods 2 at 2002
        db.ExecCommand(QStringLiteral(
            R"(INSERT INTO "sale_master_tmp" (regdate, regtime, sale_no, sale_name, member_srl, sale_price,
            delivery_state, sale_type, order_type, discount_check, factory_type, order_mansrl)
            VALUES ('20240304', '170000', 6, '짜파게티', 7, 6006, 1, 0, 3, 'N', 'N', 5))"));
        db.ExecCommand(QStringLiteral(
            R"(INSERT INTO "sale_detail_tmp" (regdate, regtime, sale_no, goods_srl, goods_name, order_quantity,
            order_price, delivery_quantity, delivery_price, detail_no) VALUES ('20240304', '170000', 6, 2, '짜파게티', 3, 2002, 3, 2002, 1))"));
        // Today's last number is 9. Joining needs no new number, so it must still be 9 at the end.
        db.ExecCommand(
            QStringLiteral(R"(INSERT INTO "sale_statement_tmp" (regdate, sale_no) VALUES ('20240305', 9))"));
        SmartOrderProtocol app;
        FakeContext ctx(db);
        // goods 2 twice (1 inner pack, then 2 pieces) and goods 3 once
        QCOMPARE(
            run(app, ctx, QStringLiteral("SMPOL0003|") + kTel + QStringLiteral("^2|0|1|0^3|0|0|1^2|0|0|2$")),
            QStringList{QStringLiteral("SMPOS0003^OK$")});
        // The board reloads the existing order under its own date and number instead of adding
        // one.
        QCOMPARE(ctx.boardCalls.calls, QStringList{QStringLiteral("ReLoad1 20240304 6")});
        QCOMPARE(count(db, QStringLiteral("sale_master_tmp")), QStringLiteral("1"));
        // 6006 + (10 * 2002 - 3 * 2002) + 3002
        QCOMPARE(
            value(
                db,
                QStringLiteral(
                    R"(SELECT sale_price || '|' || sale_name || '|' || order_type || '|' || discount_check || '|'
            || order_mansrl FROM "sale_master_tmp")")),
            QStringLiteral("23022|짜파게티 외 1건|4|N|5"));
        // Both mentions of goods 2 end up in the one stored line. Its delivery_quantity stays 3,
        // because only the ordered amount grows.
        QCOMPARE(
            value(
                db,
                QStringLiteral(
                    R"(SELECT order_quantity || '|' || delivery_quantity || '|' || detail_no FROM "sale_detail_tmp"
            WHERE goods_srl = 2)")),
            QStringLiteral("10|3|3"));
        QCOMPARE(value(db, QStringLiteral(R"(SELECT sale_no FROM "sale_statement_tmp")")),
                 QStringLiteral("9"));
    }

    // Another workstation sends the partner's open order to picking while the app's order
    // comes in: the app must not add its lines to the order now in picking.
    void orderArrivingWhileTheOpenOrderGoesToPicking()
    {
        // The test needs a second connection holding a row change open while the first one works,
        // so other databases skip it.
        if (!usingPostgres())
            QSKIP("two writers at once need the PostgreSQL server");
        TestDatabase t;
        Database& db = t.db();
        db.pinClock(kMorning);
        orderFixture(db);
        SmartOrderProtocol app;
        FakeContext ctx(db);
        QCOMPARE(run(app, ctx, QStringLiteral("SMPOL0003|") + kTel + QStringLiteral("^1|0|0|1$")),
                 QStringList{QStringLiteral("SMPOS0003^OK$")});

        std::promise<void> locked;
        // The promise is fulfilled after the update but before the commit, so the app's request
        // starts while the change is pending. It is also fulfilled when the connection cannot be
        // opened; otherwise the main thread would wait forever.
        std::thread office([config = t.config(), &locked] {
            Database other(config);
            if (!other.open()) {
                locked.set_value();
                return;
            }
            Transaction tx(other);
            other.ExecCommand(QStringLiteral(
                R"(UPDATE "sale_master_tmp" SET delivery_state = 2, delivery_no = 1 WHERE sale_no = 1)"));
            locked.set_value();
            // Keeps the transaction open long enough for the request to run into the changed row.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            tx.commit();
        });
        locked.get_future().wait();
        QCOMPARE(run(app, ctx, QStringLiteral("SMPOL0003|") + kTel + QStringLiteral("^3|0|0|2$")),
                 QStringList{QStringLiteral("SMPOS0003^OK$")});
        // The other thread must have committed and ended before the rows are read.
        office.join();
        // The order in picking keeps its one line; the new lines open order 2.
        QCOMPARE(value(db, QStringLiteral(R"(SELECT COUNT(*) FROM "sale_detail_tmp" WHERE sale_no = 1)")),
                 QStringLiteral("1"));
        QCOMPARE(value(db, QStringLiteral(R"(SELECT goods_srl || '|' || order_quantity FROM "sale_detail_tmp"
                                             WHERE sale_no = 2)")),
                 QStringLiteral("3|2"));
    }

    // Each order has one fault. Most rows put it behind a good first line, so a line that was
    // already accepted has to be undone too.
    void failedOrderStoresNothing_data()
    {
        QTest::addColumn<QString>("request");
        QTest::newRow("unknown goods in the third line")
            << QStringLiteral("SMPOL0003|") + kTel + QStringLiteral("^1|0|0|1^2|0|0|1^99|0|0|1$");
        QTest::newRow("goods number that is no number")
            << QStringLiteral("SMPOL0003|") + kTel + QStringLiteral("^1|0|0|1^2x|0|0|1$");
        QTest::newRow("unregistered telephone") << QStringLiteral("SMPOL0003|0100000000^1|0|0|1$");
        QTest::newRow("goods without a price row")
            << QStringLiteral("SMPOL0003|") + kTel + QStringLiteral("^1|0|0|1^4|0|0|1$");
        QTest::newRow("quantity out of range")
            << QStringLiteral("SMPOL0003|") + kTel + QStringLiteral("^1|0|0|1^2|0|0|99999999999$");
        // The partner's own lines never lower its order.
        QTest::newRow("negative pieces")
            << QStringLiteral("SMPOL0003|") + kTel + QStringLiteral("^1|0|0|1^2|0|0|-7$");
        // The sum would be positive, -6 + 9 = 3 pieces, so each count must be checked by itself
        // and not just the total.
        QTest::newRow("negative packs") << QStringLiteral("SMPOL0003|") + kTel + QStringLiteral("^1|0|-1|9$");
        // Likewise -24 + 30 = 6 pieces would pass a check of the total alone.
        QTest::newRow("negative cases")
            << QStringLiteral("SMPOL0003|") + kTel + QStringLiteral("^1|-1|0|30$");
        QTest::newRow("second line of three fields")
            << QStringLiteral("SMPOL0003|") + kTel + QStringLiteral("^1|0|0|1^2|0|1$");
    }
    // A refused order leaves no trace: no board call, no open transaction, and no row in the three
    // tables. The statement table is included because a sale number taken for the failed order
    // must be given back.
    void failedOrderStoresNothing()
    {
        QFETCH(QString, request);
        TestDatabase t;
        Database& db = t.db();
        db.pinClock(kMorning);
        orderFixture(db);
        SmartOrderProtocol app;
        FakeContext ctx(db);
        QCOMPARE(run(app, ctx, request), QStringList{QStringLiteral("SMPOS0003^NO$")});
        QVERIFY(ctx.boardCalls.calls.isEmpty());
        QVERIFY(!db.inTransaction());
        for (const char* table : {"sale_master_tmp", "sale_detail_tmp", "sale_statement_tmp"})
            QCOMPARE(count(db, QString::fromLatin1(table)), QStringLiteral("0"));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included
// because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestSmartOrderProtocol)
#include "test_smart_order_protocol.moc"
