/*
 * Tests the protocol that staff phones use while picking orders: login by password, the list of
 * orders in picking, the lines of one order, reports of picked lines, completion and printing.
 * Requests go as text through run(), or through a Phone that is already logged in; the tests then
 * compare replies, database rows and the calls recorded by the picking actions and the context. An
 * order must be in state 2 for its lines to be reported, and a line moves to state 2 once picked.
 * The last two tests let separate connections compete for the same order.
 */
#include "core/password.h"
#include "link/fake_context.h"
#include "link/fake_picking_actions.h"
#include "link/smart_picking_protocol.h"
#include "orders/order_fixtures.h"
#include "support/test_db.h"

#include <QTest>
#include <atomic>
#include <mutex>
#include <thread>

using namespace velmora;
using namespace velmora::test;

namespace {

// Shows up as 20240305083015 in the log rows that the tests compare.
const QDateTime kMorning(QDate(2024, 3, 5), QTime(8, 30, 15));

// State 1 is a waiting order and 2 one in picking. The delivery number sets the place in the
// picking list, and saleType 1 makes the order a return instead of a sale.
void addOrder(Database& db, const QString& regdate, qint64 saleNo, qint64 member, qint64 state,
              qint64 deliveryNo, qint64 saleType = 0)
{
    db.ExecCommand(
        QStringLiteral(R"(INSERT INTO "sale_master_tmp" (regdate, regtime, sale_no, member_srl, sale_type,
        delivery_state, delivery_no) VALUES (:vregdate, '090000', :vsaleno, :vmember, :vtype, :vstate, :vno))"),
        {{"vregdate", regdate},
         {"vsaleno", saleNo},
         {"vmember", member},
         {"vtype", saleType},
         {"vstate", state},
         {"vno", deliveryNo}});
}

// The name gets a space on each side, which the replies must not show. A ball of 0 means that the
// goods have no inner packs. The ordered price is fixed at 1000, so a delivery price of 950 can be
// told apart from it.
void addLine(Database& db, const QString& regdate, qint64 saleNo, qint64 goods, qint64 quantity, qint64 state,
             qint64 box = 24, qint64 ball = 6, qint64 price = 0)
{
    db.ExecCommand(
        QStringLiteral(R"(INSERT INTO "sale_detail_tmp" (regdate, regtime, sale_no, goods_srl, goods_name,
        box_in_ea, ball_in_ea, order_quantity, order_price, delivery_price, delivery_state)
        VALUES (:vregdate, '090000', :vsaleno, :vgoods, :vname, :vbox, :vball, :vquantity, 1000, :vprice, :vstate))"),
        {{"vregdate", regdate},
         {"vsaleno", saleNo},
         {"vgoods", goods},
         {"vname", QStringLiteral(" 품목%1 ").arg(goods)},
         {"vbox", box},
         {"vball", ball},
         {"vquantity", quantity},
         {"vprice", price},
         {"vstate", state}});
}

// Partner 7 has order 20240305 / 1 in picking: goods 1 (30 pieces, typed in, state 1),
// goods 2 (5 pieces, from the ordering app, state 0), goods 3 (already picked).
// Rack columns 3, 12 and 5.
void pickingFixture(Database& db)
{
    addPartner(db, {.srl = 7, .company = QStringLiteral("가나상회"), .tel = QStringLiteral("0311234567")});
    addGoods(db, {.srl = 1, .rackCol = QStringLiteral("3"), .rackRow = QStringLiteral("2")});
    // As text, 12 would sort before 3, so this column reveals whether lines are sorted by number.
    // The empty rack row has to appear as x in the reply.
    addGoods(db, {.srl = 2, .rackCol = QStringLiteral("12"), .rackRow = QStringLiteral("")});
    addGoods(db, {.srl = 3, .rackCol = QStringLiteral("5"), .rackRow = QStringLiteral("1")});
    addOrder(db, QStringLiteral("20240305"), 1, 7, 2, 1);
    // 30 pieces at 24 per case and 6 per pack make exactly 1 case and 1 pack.
    addLine(db, QStringLiteral("20240305"), 1, 1, 30, 1, 24, 6, 950);
    addLine(db, QStringLiteral("20240305"), 1, 2, 5, 0, 24, 0);
    addLine(db, QStringLiteral("20240305"), 1, 3, 2, 2);
}

// Reads one line of order 20240305 / 1 as state|picked pieces|price|staff number|staff name. Date
// and order number are fixed, so it cannot be used for other orders.
QString lineState(Database& db, qint64 goods)
{
    return value(
        db,
        QStringLiteral(R"(SELECT delivery_state || '|' || delivery_quantity || '|' || delivery_price || '|'
        || officeman_srl || '|' || man_name FROM "sale_detail_tmp" WHERE regdate = '20240305' AND sale_no = 1
        AND goods_srl = :vgoods)"),
        {{"vgoods", goods}});
}

QString count(Database& db, const QString& table)
{
    return value(db, QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table));
}

// A phone logged in as staff member 5.
struct Phone
{
    // Sets the identity directly, so tests can send picking requests without a staff row or a
    // login. Members are initialised in the order of their declaration, so actions must stay
    // declared before protocol, whose constructor takes it.
    explicit Phone(Database& db) : ctx(db), protocol(actions) { ctx.record.identity = QStringLiteral("5"); }
    QStringList operator()(const QString& text) { return run(protocol, ctx, text); }

    FakeContext ctx;
    FakePickingActions actions;
    SmartPickingProtocol protocol;
};

// Header fields: code, partner, date, order number, staff number, staff name. A line part adds
// goods number, ordered cases, packs and pieces, picked cases, packs and pieces, the phone's case
// and pack sizes, and the price.
const QString kHeader = QStringLiteral("SMPL0003|7|20240305|1|5|홍길동");

} // namespace

class TestSmartPickingProtocol : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void gateAndRequestsWithoutWork()
    {
        TestDatabase t;
        Phone phone(t.db());
        SmartPickingProtocol& p = phone.protocol;
        QVERIFY(p.isOpenRequest(QStringLiteral("SMPL0000")) && p.isOpenRequest(QStringLiteral("SMPL0001")));
        QVERIFY(!p.isOpenRequest(QStringLiteral("SMPL0002")) && !p.isOpenRequest(QStringLiteral("SMPL0003")));
        // Counting the code as field 0, field 4 is the staff number. The list request SMPL0004 has
        // no such field, so it gives -1.
        QCOMPARE(p.identityField(QStringLiteral("SMPL0003")), 4);
        QCOMPARE(p.identityField(QStringLiteral("SMPL0010")), 4);
        QCOMPARE(p.identityField(QStringLiteral("SMPL0004")), -1);
        QCOMPARE(p.replyPrefix(), QStringLiteral("SMPS"));

        QCOMPARE(phone(QStringLiteral("SMPL0000^x$")), QStringList{QStringLiteral("SMPS0000^OK$")});
        // Each part after the header is answered by itself, so two parts bring two replies.
        QCOMPARE(phone(QStringLiteral("SMPL0030|7|20240305|1^0|1^0|1$")),
                 QStringList({QStringLiteral("SMPS0030^OK$"), QStringLiteral("SMPS0030^OK$")}));
        // a header alone does nothing; unknown codes get no reply
        QCOMPARE(phone(QStringLiteral("SMPL0000$")), QStringList());
        QCOMPARE(phone(QStringLiteral("SMPL0010|7|20240305|1|5|a$")), QStringList());
        QCOMPARE(phone(QStringLiteral("SMPL0099^x$")), QStringList());
        QVERIFY(phone.actions.calls.isEmpty());

        // Only the failure of SMPL0010 names the order again, with the spaces around the partner
        // number removed. Other codes get the plain NO.
        QCOMPARE(p.failureReply(wireRequest(QStringLiteral("SMPL0010| 7 |20240305|12|5|a^x$"))),
                 QStringLiteral("SMPS0010|7|20240305|12^NO$"));
        QCOMPARE(p.failureReply(wireRequest(QStringLiteral("SMPL0003|7|20240305|12|5|a^x$"))),
                 QStringLiteral("SMPS0003^NO$"));
        QCOMPARE(p.failureReply(wireRequest(QStringLiteral("SMPL0020|7|20240305|12^1|0$"))),
                 QStringLiteral("SMPS0020^NO$"));
    }

    // A phone sends nothing but a password, so the password alone has to find the staff member,
    // whether it is stored in clear text or as a hash.
    void login()
    {
        TestDatabase t;
        Database& db = t.db();
        db.pinClock(kMorning);
        addStaff(db, 5, QStringLiteral("홍길동 "), QStringLiteral("123456"), QStringLiteral("010-1111-2222"));
        addStaff(db, 6, QStringLiteral(""), hashPassword(QStringLiteral("567890")),
                 QStringLiteral("010-3333-4444"));
        FakePickingActions actions;
        SmartPickingProtocol p(actions);
        FakeContext ctx(db);

        QCOMPARE(run(p, ctx, QStringLiteral("SMPL0001^9999$")), QStringList{QStringLiteral("SMPS0001^NO$")});
        QVERIFY(ctx.record.identity.isEmpty());
        // The spaces around the password are ignored, and the name stored with a trailing space
        // comes back without it.
        QCOMPARE(run(p, ctx, QStringLiteral("SMPL0001^ 123456 $")),
                 QStringList{QStringLiteral("SMPS0001^OK|5|홍길동$")});
        QCOMPARE(ctx.record.identity, QStringLiteral("5"));
        // A login is also reported to the context with mobile number, staff number and name. The
        // refused attempt before it must not have added an entry.
        QCOMPARE(ctx.logins.size(), 1);
        QCOMPARE(ctx.logins[0].mobile, QStringLiteral("010-1111-2222"));
        QCOMPARE(ctx.logins[0].staffSrl, QStringLiteral("5"));
        QCOMPARE(ctx.logins[0].staffName, QStringLiteral("홍길동"));
        // Each accepted login writes one log row. The mobile number is part of the note, and the
        // address column holds 0.
        QCOMPARE(value(db, QStringLiteral(
                               R"(SELECT regdate || regtime || '|' || officeman_srl || '|' || man_name || '|'
            || login_type || '|' || login_note || '|' || login_ip FROM "TLogin_Log")")),
                 QStringLiteral("20240305083015|5|홍길동|4|스마트폰 접속 : 010-1111-2222|0"));
        // a hashed password; a staff member without a name is "없음"
        QCOMPARE(run(p, ctx, QStringLiteral("SMPL0001^567890$")),
                 QStringList{QStringLiteral("SMPS0001^OK|6|없음$")});
        // A second login on the same connection replaces the identity of the first.
        QCOMPARE(ctx.record.identity, QStringLiteral("6"));

        // passwords without a non-zero number are refused before any look-up: without the
        // staff table they still answer the plain refusal and raise nothing
        db.ExecCommand(QStringLiteral(R"(DROP TABLE "officeman")"));
        for (const char* password : {"abc", "000", "-0", "x-y"}) {
            // handle() is called directly so that an exception from a look-up ends in this catch
            // and fails the test with its message.
            try {
                p.handle(wireRequest(QStringLiteral("SMPL0001^%1$").arg(QLatin1String(password))), ctx);
            } catch (const std::exception& e) {
                QFAIL(e.what());
            }
            QCOMPARE(ctx.take(), QStringList{QStringLiteral("SMPS0001^NO$")});
        }
        // Two accepted logins, two rows: none of the refusals is logged.
        QCOMPARE(count(db, QStringLiteral("TLogin_Log")), QStringLiteral("2"));
    }

    void ordersInPicking()
    {
        TestDatabase t;
        Database& db = t.db();
        Phone phone(db);
        // With no order in picking the list is empty but still answered, unlike the NO of the
        // login.
        QCOMPARE(phone(QStringLiteral("SMPL0004^x$")), QStringList{QStringLiteral("SMPS0004^$")});

        // ten sales in picking stored out of sequence, a return in picking, a waiting order
        const int sequence[] = {7, 3, 10, 1, 9, 2, 8, 4, 6, 5};
        // Sale i + 1 gets delivery number sequence[i] and partner 100 + sequence[i], so an entry
        // can be traced back. Delivery number 1 sits at index 3, hence partner 101 with sale 4.
        for (int i = 0; i < 10; ++i) {
            const qint64 partner = 100 + sequence[i];
            addPartner(db, {.srl = partner,
                            .company = QStringLiteral("상회%1").arg(sequence[i]),
                            .tel = QStringLiteral("031%1").arg(sequence[i])});
            addOrder(db, QStringLiteral("20240305"), i + 1, partner, 2, sequence[i]);
            // An order gets sequence % 3 + 1 lines, of which only the first is picked. The reply
            // ends in picked|total, so number 5 gives 1|3 and number 3 gives 1|1.
            for (int g = 1; g <= sequence[i] % 3 + 1; ++g)
                addLine(db, QStringLiteral("20240305"), i + 1, g, 1, g == 1 ? 2 : 1);
        }
        // Both have delivery number 0 and would head the list if the return or the waiting order
        // were not filtered out.
        addOrder(db, QStringLiteral("20240305"), 20, 120, 2, 0, 1);
        addOrder(db, QStringLiteral("20240305"), 21, 121, 1, 0);
        // an order of a partner that is no longer on file keeps its fields in place
        addOrder(db, QStringLiteral("20240304"), 9, 999, 2, 1);

        // Sorted by delivery number, and for equal numbers the older date comes first. Eleven
        // orders qualify but only eight are sent, so delivery numbers 8 to 10 are missing. The
        // partner that is not on file shows x for name and telephone.
        QCOMPARE(
            phone(QStringLiteral("SMPL0004^x$")),
            QStringList{QStringLiteral("SMPS0004^1|999|x|x|20240304|9|0|0^1|101|상회1|0311|20240305|4|1|2"
                                       "^2|102|상회2|0312|20240305|6|1|3^3|103|상회3|0313|20240305|2|1|1"
                                       "^4|104|상회4|0314|20240305|8|1|2^5|105|상회5|0315|20240305|10|1|3"
                                       "^6|106|상회6|0316|20240305|9|1|1^7|107|상회7|0317|20240305|1|1|2$")});
    }

    // The request names a partner and a range of rack columns. The reply header carries the
    // order's date and number, and each entry gives the goods, the open amount as cases, packs and
    // pieces, the sizes, the price, the rack place and the line state.
    void orderLines()
    {
        TestDatabase t;
        Database& db = t.db();
        pickingFixture(db);
        Phone phone(db);
        // lines still to pick in states 0 and 1, by rack column as a number (3 before 12);
        // 30 pieces of 24 / 6 are 1 case and 1 pack, 5 pieces without packs are 5 pieces
        QCOMPARE(phone(QStringLiteral("SMPL0002^7|1|20$")),
                 QStringList{QStringLiteral("SMPS0002|20240305|1|7^1|품목1|1|1|0|24|6|950|3|2|1"
                                            "^2|품목2|0|0|5|24|0|0|12|x|0$")});
        // The lower bound is included, as goods 1 sits in column 3. Goods 3 in column 5 is also in
        // range but is already picked.
        QCOMPARE(phone(QStringLiteral("SMPL0002^7|3|5$")),
                 QStringList{QStringLiteral("SMPS0002|20240305|1|7^1|품목1|1|1|0|24|6|950|3|2|1$")});
        // The order exists but has no open line in these columns: the header is filled and the
        // list is empty. Without any order in picking the header reads 0|0 and the answer is NO,
        // as for partner 9.
        QCOMPARE(phone(QStringLiteral("SMPL0002^7|4|11$")),
                 QStringList{QStringLiteral("SMPS0002|20240305|1|7^$")});
        QCOMPARE(phone(QStringLiteral("SMPL0002^9|1|20$")),
                 QStringList{QStringLiteral("SMPS0002|0|0|9^NO$")});
        QCOMPARE(phone(QStringLiteral("SMPL0002^abc|1|20$")),
                 QStringList{QStringLiteral("SMPS0002|0|0|abc^NO$")});
        // 5 pieces with a case of 24 and a pack of 6: 0, 0, 5
        addOrder(db, QStringLiteral("20240305"), 2, 8, 2, 2);
        addLine(db, QStringLiteral("20240305"), 2, 3, 5, 1);
        QCOMPARE(phone(QStringLiteral("SMPL0002^8|0|99$")),
                 QStringList{QStringLiteral("SMPS0002|20240305|2|8^3|품목3|0|0|5|24|6|0|5|1|1$")});
        // an order that is only waiting has nothing to pick
        db.ExecCommand(
            QStringLiteral(R"(UPDATE "sale_master_tmp" SET delivery_state = 1 WHERE sale_no = 2)"));
        QCOMPARE(phone(QStringLiteral("SMPL0002^8|0|99$")),
                 QStringList{QStringLiteral("SMPS0002|0|0|8^NO$")});
    }

    // A picked line takes its amount from the phone's counts and the pack sizes stored with the
    // order. It then logs the difference, tells the picking actions and sends a status to the
    // other picking devices.
    void pickedLineWithChanges()
    {
        TestDatabase t;
        Database& db = t.db();
        db.pinClock(kMorning);
        pickingFixture(db);
        Phone phone(db);
        // ordered 1 case, picked 2 packs and 3 pieces of 24 / 6; the phone's pack sizes (99) are not used
        QCOMPARE(phone(kHeader + QStringLiteral("^1|1|0|0|0|2|3|99|99|1000$")),
                 QStringList{QStringLiteral("SMPS0003^OK$")});
        // 2 * 6 + 3 = 15 pieces; with the phone's size of 99 it would be 201. The price of 1000
        // from the phone replaces the stored 950.
        QCOMPARE(lineState(db, 1), QStringLiteral("2|15|1000|5|홍길동"));
        // The note compares the ordered counts in the request with the picked ones. It says 0
        // packs became 2, although the stored 30 pieces hold 1 pack. The date, the order number
        // and an empty time point to the order, and the row carries staff number 0 with a fixed
        // name instead of the picker.
        QCOMPARE(value(db, QStringLiteral(
                               R"(SELECT Tsystem_log_srl || '|' || table_name || '|' || table_regdate || '|'
            || table_regtime || '|' || table_srl || '|' || regdate || regtime || '|' || job_gubun || '|' || job_title
            || '|' || job_note || '|' || officeman_srl || '|' || man_name FROM "Tsystem_log")")),
                 QStringLiteral("1|sale_master_tmp|20240305||1|20240305083015|u|피킹 수정|품목번호:1\r"
                                "낱개수량:0에서 3로 수정\r볼 수량:0에서 2로 수정\r박스수량:1에서 0로 "
                                "수정\r피킹 완료|0|스마트폰 피킹"));
        QCOMPARE(phone.actions.calls, QStringList{QStringLiteral("picked 7 20240305 1")});
        QCOMPARE(phone.ctx.peerSends.size(), 1);
        QCOMPARE(phone.ctx.peerSends[0].first, DeviceKind::Picking);
        // The status names the order in its header and the goods number after OK.
        QCOMPARE(phone.ctx.peerSends[0].second, QStringLiteral("STS0013|7|20240305|1^OK|1$"));

        // unchanged: picked, no log row; pieces 5 of a line without packs
        QCOMPARE(phone(kHeader + QStringLiteral("^2|0|0|5|0|0|5|24|0|0$")),
                 QStringList{QStringLiteral("SMPS0003^OK$")});
        QCOMPARE(lineState(db, 2), QStringLiteral("2|5|0|5|홍길동"));
        // Picked as ordered, so no second log row, yet the action and the status go out just the
        // same.
        QCOMPARE(count(db, QStringLiteral("Tsystem_log")), QStringLiteral("1"));
        QCOMPARE(phone.actions.calls.size(), 2);
        QCOMPARE(phone.ctx.peerSends.size(), 2);
    }

    // Each row must be refused as a whole: NO is answered and nothing is changed, logged or
    // announced.
    void refusedLines_data()
    {
        QTest::addColumn<QString>("request");
        // Goods 3 is in state 2 from the start, so its line is closed.
        QTest::newRow("line already picked") << kHeader + QStringLiteral("^3|0|0|2|0|0|2|24|6|0$");
        QTest::newRow("goods not in the order") << kHeader + QStringLiteral("^4|0|0|2|0|0|2|24|6|0$");
        QTest::newRow("another partner's order")
            << QStringLiteral("SMPL0003|8|20240305|1|5|홍길동^1|1|1|0|1|1|0|24|6|0$");
        QTest::newRow("order not in picking")
            << QStringLiteral("SMPL0003|7|20240305|2|5|홍길동^1|1|1|0|1|1|0|24|6|0$");
        // One case less one pack would still be 18 pieces, so the sign of each count matters and
        // not only that of the sum.
        QTest::newRow("negative picked count") << kHeader + QStringLiteral("^1|1|1|0|1|-1|0|24|6|0$");
        QTest::newRow("negative ordered count") << kHeader + QStringLiteral("^1|-1|1|0|1|1|0|24|6|0$");
        QTest::newRow("negative price") << kHeader + QStringLiteral("^1|1|1|0|1|1|0|24|6|-5$");
        // The phone claims 6 pieces per pack, but the stored line has 0. The stored size decides,
        // so a pack cannot be counted.
        QTest::newRow("packs of a line without packs") << kHeader + QStringLiteral("^2|0|0|5|0|1|0|24|6|0$");
        // Every count and price is a 32-bit number; a larger one is no count at all.
        QTest::newRow("picked pieces beyond 32 bits")
            << kHeader + QStringLiteral("^1|1|0|0|0|0|99999999999|24|6|0$");
        // 2147483648 is one more than the largest signed 32-bit number, which makes this the
        // tightest case above the limit.
        QTest::newRow("picked cases just beyond 32 bits")
            << kHeader + QStringLiteral("^1|1|0|0|2147483648|0|0|24|6|0$");
        QTest::newRow("ordered packs beyond 32 bits")
            << kHeader + QStringLiteral("^1|1|99999999999|0|1|0|0|24|6|0$");
        QTest::newRow("price beyond 32 bits") << kHeader + QStringLiteral("^1|1|0|0|1|0|0|24|6|99999999999$");
        QTest::newRow("goods number no number") << kHeader + QStringLiteral("^1a|1|1|0|1|1|0|24|6|0$");
        // missing fields are no zeros: "1|0|0" would mark the line picked with nothing
        QTest::newRow("part of three fields") << kHeader + QStringLiteral("^1|0|0$");
        QTest::newRow("part without the price") << kHeader + QStringLiteral("^1|1|1|0|1|1|0|24|6$");
        QTest::newRow("header without the staff name")
            << QStringLiteral("SMPL0003|7|20240305|1|5^1|1|1|0|1|1|0|24|6|0$");
    }
    void refusedLines()
    {
        QFETCH(QString, request);
        TestDatabase t;
        Database& db = t.db();
        pickingFixture(db);
        // Gives the row about an order not in picking a real order of the same partner with the
        // same goods, so that only its state 1 can be the reason for the refusal.
        addOrder(db, QStringLiteral("20240305"), 2, 7, 1, 0);
        addLine(db, QStringLiteral("20240305"), 2, 1, 30, 1);
        Phone phone(db);
        QCOMPARE(phone(request), QStringList{QStringLiteral("SMPS0003^NO$")});
        QVERIFY(phone.actions.calls.isEmpty());
        QVERIFY(phone.ctx.peerSends.isEmpty());
        QVERIFY(!db.inTransaction());
        // The one picked line is goods 3 from the fixture; none may have been added.
        QCOMPARE(
            value(db, QStringLiteral(R"(SELECT COUNT(*) FROM "sale_detail_tmp" WHERE delivery_state = 2)")),
            QStringLiteral("1"));
        QCOMPARE(count(db, QStringLiteral("Tsystem_log")), QStringLiteral("0"));
    }

    // A phone may repeat a report whose answer it did not get. The first report closes the line
    // and the second finds it in state 2, so amount, log, action and status stay as they were.
    void secondReportOfALineIsRefused()
    {
        TestDatabase t;
        Database& db = t.db();
        pickingFixture(db);
        Phone phone(db);
        const QString report = kHeader + QStringLiteral("^1|1|1|0|1|0|0|24|6|950$");
        QCOMPARE(phone(report + u'$'), QStringList{QStringLiteral("SMPS0003^OK$")});
        QCOMPARE(phone(report + u'$'), QStringList{QStringLiteral("SMPS0003^NO$")});
        // One case picked gives 24 pieces, out of the 30 ordered.
        QCOMPARE(lineState(db, 1), QStringLiteral("2|24|950|5|홍길동"));
        QCOMPARE(count(db, QStringLiteral("Tsystem_log")), QStringLiteral("1"));
        QCOMPARE(phone.actions.calls.size(), 1);
        QCOMPARE(phone.ctx.peerSends.size(), 1);
        // two lines in one request: each answered by itself
        QCOMPARE(phone(kHeader + QStringLiteral("^1|1|1|0|1|0|0|24|6|950^2|0|0|5|0|0|4|24|0|0$")),
                 QStringList({QStringLiteral("SMPS0003^NO$"), QStringLiteral("SMPS0003^OK$")}));
        // The refused first line does not hold back the second, which is stored with 4 of its 5
        // pieces.
        QCOMPARE(lineState(db, 2), QStringLiteral("2|4|0|5|홍길동"));
    }

    // Completion is handed to the picking actions, and their result becomes OK or NO. The reply
    // repeats partner, date and order number in both cases.
    void orderComplete()
    {
        TestDatabase t;
        Phone phone(t.db());
        const QString request = QStringLiteral("SMPL0010|7|20240305|1|5|홍길동^x$");
        QCOMPARE(phone(request), QStringList{QStringLiteral("SMPS0010|7|20240305|1^OK$")});
        // Recorded as date, order number, a fixed 0 and the staff number from the header.
        QCOMPARE(phone.actions.calls, QStringList{QStringLiteral("confirm 20240305 1 0 5")});
        // not confirmed (not in picking, or the confirmation failed): the phone hears it
        phone.actions.confirmResult = false;
        QCOMPARE(phone(request), QStringList{QStringLiteral("SMPS0010|7|20240305|1^NO$")});
        // An exception from the confirmation must reach the phone as the same NO and not get past
        // the protocol.
        phone.actions.confirmThrows = true;
        QCOMPARE(phone(request), QStringList{QStringLiteral("SMPS0010|7|20240305|1^NO$")});
    }

    // The two fields after ^ are passed on to the print action behind the date and order number,
    // and its result decides between OK and NO.
    void printRequest()
    {
        TestDatabase t;
        Phone phone(t.db());
        const QString request = QStringLiteral("SMPL0020|7|20240305|3^1|2$");
        QCOMPARE(phone(request), QStringList{QStringLiteral("SMPS0020^OK$")});
        QCOMPARE(phone.actions.calls, QStringList{QStringLiteral("print 20240305 3 1 2")});
        phone.actions.printResult = false;
        QCOMPARE(phone(request), QStringList{QStringLiteral("SMPS0020^NO$")});
    }

    // Two hubs' connections report the same lines at once (a phone's retry through a
    // second station): each line is picked once, with one log row.
    void twoConnectionsReportTheSameLines()
    {
        TestDatabase t;
        Database& db = t.db();
        constexpr int kLines = 30;
        // Lines alternate between states 1 and 0, as both count as still to pick.
        addOrder(db, QStringLiteral("20240305"), 1, 7, 2, 1);
        for (int g = 1; g <= kLines; ++g)
            addLine(db, QStringLiteral("20240305"), 1, g, 24, g % 2);
        // The counters are shared by two threads, so they are atomic. A reply that is neither OK
        // nor NO raises neither counter, and the totals below then fail.
        std::atomic<int> ok{0}, no{0};
        std::atomic<bool> failure{false};
        auto worker = [&] {
            try {
                // Each thread works on a connection of its own, so the two reports meet in the
                // database and not in shared objects.
                auto conn = t.secondConnection();
                Phone phone(*conn);
                for (int g = 1; g <= kLines; ++g) {
                    const QStringList r = phone(kHeader + QStringLiteral("^%1|1|0|0|0|3|0|24|6|0$").arg(g));
                    if (r == QStringList{QStringLiteral("SMPS0003^OK$")})
                        ++ok;
                    else if (r == QStringList{QStringLiteral("SMPS0003^NO$")})
                        ++no;
                }
            } catch (const std::exception& e) {
                // An exception leaving a thread function would end the whole program, so it is
                // noted here and checked after the join.
                qWarning("worker failed: %s", e.what());
                failure = true;
            }
        };
        std::thread a(worker), b(worker);
        a.join();
        b.join();
        QVERIFY(!failure);
        // Each of the 30 lines is reported twice, and exactly one report of each pair may win,
        // whichever thread sends it.
        QCOMPARE(ok.load(), kLines);
        QCOMPARE(no.load(), kLines);
        // Three packs of 6 are 18 pieces a line, 540 in all. A line counted twice would raise the
        // sum.
        QCOMPARE(value(db, QStringLiteral(
                               R"(SELECT COUNT(*) || '|' || SUM(delivery_quantity) FROM "sale_detail_tmp"
            WHERE delivery_state = 2)")),
                 QStringLiteral("%1|%2").arg(kLines).arg(kLines * 18));
        // 30 different log numbers with 30 as the highest mean that the numbers run from 1 to 30
        // without a gap or a duplicate.
        QCOMPARE(
            value(db, QStringLiteral(R"(SELECT COUNT(DISTINCT Tsystem_log_srl) || '|' || MAX(Tsystem_log_srl)
            FROM "Tsystem_log")")),
            QStringLiteral("%1|%1").arg(kLines));
    }

    // A workstation takes the order out of picking while a phone reports a line: the phone
    // waits for the order row and then finds the order no longer in picking.
    void cancelOnAnotherConnectionWins()
    {
        if (!usingPostgres())
            QSKIP("row locks: PostgreSQL");
        TestDatabase t;
        Database& db = t.db();
        pickingFixture(db);
        auto other = t.secondConnection();
        Transaction cancel(*other);
        // Locks the order row before the phone's thread starts, so the report is sure to meet the
        // lock.
        other->select(
            QStringLiteral(R"(SELECT 1 FROM "sale_master_tmp" WHERE regdate = '20240305' AND sale_no = 1
            FOR UPDATE)"));
        std::atomic<bool> done{false};
        QStringList replies;
        std::thread phoneThread([&] {
            auto conn = t.secondConnection();
            Phone phone(*conn);
            replies = phone(kHeader + QStringLiteral("^1|1|1|0|1|1|0|24|6|950$"));
            done = true;
        });
        // Gives the report time to reach the lock. If it has not finished after 300 ms, it was
        // waiting.
        QTest::qWait(300);
        const bool waited = !done;
        // The state changes while the report waits, so the report must read the state after it
        // gets the lock and not before.
        other->ExecCommand(QStringLiteral(
            R"(UPDATE "sale_master_tmp" SET delivery_state = 1 WHERE regdate = '20240305' AND sale_no = 1)"));
        cancel.commit();
        // replies is an ordinary list written by the other thread, so it may be read only after
        // the join. The checks also wait until here because a failed one returns at once, and
        // destroying a thread that is not joined ends the program.
        phoneThread.join();
        QVERIFY(waited);
        QCOMPARE(replies, QStringList{QStringLiteral("SMPS0003^NO$")});
        // The line is as the fixture left it: state 1, nothing picked, price 950 and no staff
        // member.
        QCOMPARE(lineState(db, 1), QStringLiteral("1|0|950|0|"));
    }
};

QTEST_GUILESS_MAIN(TestSmartPickingProtocol)
#include "test_smart_picking_protocol.moc"
