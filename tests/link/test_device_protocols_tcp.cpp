// The PDA, ordering-app and picking-phone protocols behind a real device hub, spoken to over loopback.

#include "core/grid_model.h"
#include "core/password.h"
#include "link/fake_context.h"
#include "link/fake_picking_actions.h"
#include "link/hub_thread.h"
#include "link/link_fixture.h"
#include "link/pda_protocol.h"
#include "link/smart_order_protocol.h"
#include "link/smart_picking_protocol.h"
#include "orders/order_fixtures.h"
#include "orders/order_save.h"
#include "picking/picking_send.h"

#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

// Partner 7's telephone, which the ordering app both logs in with and repeats in the header of its
// later requests.
const QString kTel = QStringLiteral("01012345678");

// The hub runs on the test's own thread, so it works only while a wait lets the event loop run.
// The hub is declared last and so destroyed first, while the station, board and actions it was
// given still exist.
struct Hub
{
    Hub() : station(t.db(), dialogs), hub(station, board)
    {
        Database& db = t.db();
        // The pinned day is what makes new orders carry 20240305 in the expected board calls.
        db.pinClock(QDateTime(QDate(2024, 3, 5), QTime(8, 30, 15)));
        station.ShopTel = QStringLiteral("031-555-0100");
        addStaff(db, 5, QStringLiteral("홍길동"), QStringLiteral("123456"), QStringLiteral("010-1111-2222"));
        addPartner(db, {.srl = 7,
                        .company = QStringLiteral("가나상회"),
                        .tel = kTel,
                        .password = hashPassword(QStringLiteral("pw")),
                        .level = 75});
        addDeviceGoods(db);
        addDiscount(db, 1, 2, 7, QStringLiteral("10"));
        hub.setProtocol(DeviceHub::Kind::Pda, std::make_unique<PdaProtocol>());
        hub.setProtocol(DeviceHub::Kind::Smpo, std::make_unique<SmartOrderProtocol>());
        // The protocol keeps using this fixture's actions, so a test can script a failure after
        // the hub has started, as pickingPhoneSession does.
        hub.setProtocol(DeviceHub::Kind::Smp, std::make_unique<SmartPickingProtocol>(actions));
        // Port 0 lets the system choose free ports; client() then asks the hub for the real one.
        if (!hub.listen({0, 0, 0, 0}))
            throw std::runtime_error(hub.errorString().toStdString());
    }

    std::unique_ptr<TestClient> client(DeviceHub::Kind kind) { return ConnectedClient(hub.port(kind)); }

    // Sends one text and returns the replies it brought.
    QStringList exchange(TestClient& c, const QString& text, int expected = 1)
    {
        // replies() returns everything received since the connection was made, so the count before
        // sending marks where the new replies begin.
        const int before = int(c.replies().size());
        c.send(text);
        // With no reply expected, it waits briefly and returns an empty list. Should something
        // arrive after all, that is returned, so the caller's comparison shows it.
        if (expected == 0)
            return c.staysAt(before) ? QStringList() : c.replies().mid(before);
        // The result of the wait is not looked at: after a timeout the list is too short and the
        // caller's comparison fails with what did arrive.
        c.waitForReplies(before + expected);
        return c.replies().mid(before);
    }

    TestDatabase t;
    ScriptedDialogs dialogs;
    Station station;
    RecordingBoard board;
    FakePickingActions actions;
    DeviceHub hub;
};

// The hub as the program runs it: on its own thread with its own connection, while the
// test thread plays the office on the fixture's connection.
struct ThreadedHub
{
    ThreadedHub()
    {
        Database& db = t.db();
        addStaff(db, 5, QStringLiteral("홍길동"), QStringLiteral("123456"), QStringLiteral("010-1111-2222"));
        addPartner(db, {.srl = 7, .company = QStringLiteral("가나상회"), .tel = kTel, .level = 75});
        addGoods(db, {.srl = 1, .name = QStringLiteral("새우깡"), .prices = levelPrices(1000)});
        addGoods(db, {.srl = 2, .name = QStringLiteral("감자깡"), .prices = levelPrices(2000)});
        // The hub thread reports board changes as a signal with a change number; applyBoardChange
        // turns it back into a call, so the recorded lines read as they do with Hub.
        QObject::connect(&hub, &DeviceHubThread::boardChanged,
                         [this](int change, const QString& regdate, qint64 saleNo) {
                             DeviceHubThread::applyBoardChange(board, change, regdate, saleNo);
                         });
        DeviceHubThread::Config c;
        // The hub gets the settings and not the connection, and opens its own to the same
        // database. Only with two connections can one wait for the other's lock.
        c.db = db.config();
        c.ports = {0, 0, 0, 0};
        // One second is well below the five that waitForReplies allows, so a request that gives up
        // on a lock still answers in time. A test that wants the request to succeed must commit
        // within that second.
        c.lockTimeoutMs = 1000;
        if (!hub.start(c))
            throw std::runtime_error(hub.errorString().toStdString());
    }

    std::unique_ptr<TestClient> client(DeviceHub::Kind kind) { return ConnectedClient(hub.port(kind)); }

    // Waits until the hub's connection waits for a lock the office holds.
    bool hubWaitsForLock()
    {
        if (!usingPostgres())
            return true; // SQLite shows no waiter; the write lock is taken at BEGIN
        // The probe has a connection of its own, so its polling stays out of the transaction the
        // office has open at that moment.
        auto probe = t.secondConnection();
        return QTest::qWaitFor(
            [&] {
                return probe->QueryValue(QStringLiteral("SELECT COUNT(*) FROM pg_locks WHERE NOT granted"),
                                         {}) != u"0";
            },
            5000);
    }

    // The database and board come before the hub, so the hub is destroyed first and cannot use
    // them after they are gone.
    TestDatabase t;
    RecordingBoard board;
    DeviceHubThread hub;
};

const QString kLogin = QStringLiteral("OUTPS0001|0^123456$");
// Staff member 5 orders ten pieces of goods 1 for partner 7. kOrder2 adds three of goods 2 and
// five more of goods 1, so both together come to 18 pieces in two lines.
const QString kOrder1 = QStringLiteral("OUTPS0005|5|7|0|홍길동^1|새우깡|120g|개|x|10|6|24|8801|0|1$");
const QString kOrder2 = QStringLiteral(
    "OUTPS0005|5|7|0|홍길동^2|감자깡|120g|개|x|3|0|0|x|0|2^1|새우깡|120g|개|x|5|6|24|8801|0|1$");

// The counterpart of Hub::exchange for ThreadedHub. It does not handle the case of no expected
// reply: with 0 it would return at once without proving silence.
QStringList exchangeWith(TestClient& c, const QString& text, int expected = 1)
{
    const int before = int(c.replies().size());
    c.send(text);
    c.waitForReplies(before + expected);
    return c.replies().mid(before);
}

} // namespace

// Every case builds its own fixture, so none depends on another. Whole sessions and refusals use
// Hub; the cases where two connections meet on a lock, or a print is pending, use ThreadedHub,
// because there the hub must be able to wait while the test thread goes on.
class TestDeviceProtocolsTcp : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // One connection goes through a whole working day in order: refused before login, logged in,
    // searching, ordering, failing, disconnecting. The steps build on each other, since the login
    // and the first order count in the later checks.
    void pdaSession()
    {
        Hub h;
        auto pda = h.client(DeviceHub::Kind::Pda);
        QCOMPARE(h.exchange(*pda, QStringLiteral("OUTPS0007|5^깡|goodsname$")),
                 QStringList{QStringLiteral("OUTS0007^NO$")});
        QCOMPARE(h.exchange(*pda, QStringLiteral("OUTPS0001|0^123456$")),
                 QStringList{QStringLiteral("OUTS0001^OK|4|홍길동$")});
        // The login must also show in the hub's list of connected PDAs, with the staff member's
        // mobile number in column 1.
        QCOMPARE(h.hub.grdpdaconnect().cell(1, h.hub.grdpdaconnect().firstDataRow()),
                 QStringLiteral("010-1111-2222"));
        // the header must name the staff member who logged in
        QCOMPARE(h.exchange(*pda, QStringLiteral("OUTPS0007|6^깡|goodsname$")),
                 QStringList{QStringLiteral("OUTS0007^NO$")});
        // The same request that was refused before the login is now answered. The comparison is
        // exact, so the order counts too: goods 2 comes ahead of goods 1.
        QCOMPARE(h.exchange(*pda, QStringLiteral("OUTPS0007|5^깡|goodsname$")),
                 QStringList{QStringLiteral("OUTS0007|goodsname^2|감자깡|120g|개|0|||0||0|0|0|x|x|ea"
                                            "^1|새우깡|120g|개|0|8801||6||24|0|0|x|x|ea$")});
        // two requests in one write, the second an order at the partner's discounted price
        QCOMPARE(h.exchange(*pda,
                            QStringLiteral(
                                "OUTPS0000|5^x$OUTPS0005|5|7|0|홍길동^1|새우깡|120g|개|x|10|6|24|8801|0|1$"),
                            2),
                 QStringList({QStringLiteral("OUTS0000^OK$"), QStringLiteral("OUTS0005|7^OK$")}));
        // Only the order reaches the board, not the link test sent with it. Orders from a PDA
        // arrive as Add2, those of the ordering app as Add1.
        QCOMPARE(h.board.calls, QStringList{QStringLiteral("Add2 20240305 1")});
        // Ten pieces at 905 make 9050. The ordering app is quoted the same 905 for this partner in
        // orderingAppSession.
        QCOMPARE(value(h.t.db(), QStringLiteral(R"(SELECT sale_price FROM "sale_master_tmp")")),
                 QStringLiteral("9050"));
        // a failing order answers with the partner and stores nothing
        QCOMPARE(
            h.exchange(
                *pda, QStringLiteral("OUTPS0005|5|7|1|홍길동^1|a|x|x|x|1|0|0|x|0|1^zz|b|x|x|x|1|0|0|x|0|2$")),
            QStringList{QStringLiteral("OUTS0005|7^NO$")});
        // The second item's goods number, zz, is no number. The one order counted is the earlier
        // one, so the item ahead of zz did not leave an order behind.
        QCOMPARE(value(h.t.db(), QStringLiteral(R"(SELECT COUNT(*) FROM "sale_master_tmp")")),
                 QStringLiteral("1"));
        // This code gets no answer at all, not even a NO, hence the 0 expected replies.
        QCOMPARE(h.exchange(*pda, QStringLiteral("OUTPS0008|5^x$"), 0), QStringList());

        pda->socket.disconnectFromHost();
        // The hub learns of the closed socket through the event loop, so the log row is waited
        // for. The two rows are the login and the end of the connection.
        QVERIFY(QTest::qWaitFor([&] {
            return value(h.t.db(),
                         QStringLiteral(R"(SELECT COUNT(*) FROM "TLogin_Log" WHERE login_type = 3)")) == u"2";
        }));
        QCOMPARE(
            value(h.t.db(),
                  QStringLiteral(R"(SELECT login_note FROM "TLogin_Log" WHERE login_note LIKE '%종료%')")),
            QStringLiteral("PDA 출고 접속 종료:010-1111-2222"));
    }

    // The order text is sent once before the login and once after it, so the two different answers
    // come from the login alone.
    void orderingAppSession()
    {
        Hub h;
        auto app = h.client(DeviceHub::Kind::Smpo);
        // The body asks for goods 1 as one box, two inner packs and three pieces. With 24 and 6
        // pieces to a pack that is 24 + 12 + 3 = 39, the quantity checked below.
        const QString order = QStringLiteral("SMPOL0003|") + kTel + QStringLiteral("^1|1|2|3$");
        QCOMPARE(h.exchange(*app, QStringLiteral("SMPOL0002|") + kTel + QStringLiteral("^new$")),
                 QStringList{QStringLiteral("SMPOS0002^NO$")});
        QCOMPARE(h.exchange(*app, order), QStringList{QStringLiteral("SMPOS0003^NO$")});
        // The reply to the login carries the partner's company and address, which the exact
        // comparison covers field by field.
        QCOMPARE(h.exchange(*app, QStringLiteral("SMPOL0001^") + kTel + QStringLiteral("|pw$")),
                 QStringList{QStringLiteral("SMPOS0001^OK|가나상회|경기|수원시|매탄동|-|12|가동|$")});
        // another partner's telephone is refused on this connection
        QCOMPARE(h.exchange(*app, QStringLiteral("SMPOL0003|0311112222^1|0|0|1$")),
                 QStringList{QStringLiteral("SMPOS0003^NO$")});
        // The price quoted is the partner's own, 905, followed by the pack sizes 6 and 24 that the
        // order quantity is worked out from.
        QCOMPARE(h.exchange(*app, QStringLiteral("SMPOL0002|") + kTel + QStringLiteral("^goods_srl|1$")),
                 QStringList{QStringLiteral("SMPOS0002|1^1|새우깡|905|개|8801|6|24|ea|1$")});
        QCOMPARE(h.exchange(*app, order), QStringList{QStringLiteral("SMPOS0003^OK$")});
        QCOMPARE(h.board.calls, QStringList{QStringLiteral("Add1 20240305 1")});
        QCOMPARE(value(h.t.db(), QStringLiteral(R"(SELECT order_quantity FROM "sale_detail_tmp")")),
                 QStringLiteral("39"));
        QCOMPARE(h.exchange(*app, QStringLiteral("SMPOL0003|") + kTel + QStringLiteral("^2|0|0|1^99|0|0|1$")),
                 QStringList{QStringLiteral("SMPOS0003^NO$")});
        // The refused order named goods 2 and goods 99. The count is still the one line of the
        // first order, so no part of the refused one was stored.
        QCOMPARE(value(h.t.db(), QStringLiteral(R"(SELECT COUNT(*) FROM "sale_detail_tmp")")),
                 QStringLiteral("1"));
        QCOMPARE(h.exchange(*app, QStringLiteral("SMPOL0005|") + kTel + QStringLiteral("^x$"), 0),
                 QStringList());
    }

    // Two clients take part: the phone, which sends requests, and a listener on the picking port,
    // which only receives what the hub passes on.
    void pickingPhoneSession()
    {
        Hub h;
        Database& db = h.t.db();
        db.ExecCommand(
            QStringLiteral(R"(INSERT INTO "sale_master_tmp" (regdate, sale_no, member_srl, delivery_state,
            delivery_no) VALUES ('20240305', 1, 7, 2, 1))"));
        // Thirty pieces with packs of 24 and 6 are one box, one inner pack and no single pieces,
        // the 1|1|0 seen in the texts below.
        db.ExecCommand(
            QStringLiteral(R"(INSERT INTO "sale_detail_tmp" (regdate, sale_no, goods_srl, goods_name,
            box_in_ea, ball_in_ea, order_quantity, delivery_state) VALUES ('20240305', 1, 1, '새우깡', 24, 6, 30, 1))"));
        auto phone = h.client(DeviceHub::Kind::Smp);
        auto picking = h.client(DeviceHub::Kind::Picking);
        // Kept as a constant because it is sent twice: the first report is accepted, the identical
        // second one refused.
        const QString line = QStringLiteral("SMPL0003|7|20240305|1|5|홍길동^1|1|1|0|1|1|0|24|6|900$");
        QCOMPARE(h.exchange(*phone, QStringLiteral("SMPL0004^x$")),
                 QStringList{QStringLiteral("SMPS0004^NO$")});
        QCOMPARE(h.exchange(*phone, QStringLiteral("SMPL0001^123456$")),
                 QStringList{QStringLiteral("SMPS0001^OK|5|홍길동$")});
        // A reference to the hub's own list, so each later look at a cell sees its present state.
        // Column 2 holds the staff number and column 3 the name.
        GridModel& list = h.hub.grdsmartconnect();
        QCOMPARE(list.cell(3, list.firstDataRow()), QStringLiteral("홍길동"));
        // the header must name the staff member who logged in
        QCOMPARE(h.exchange(*phone, QStringLiteral("SMPL0003|7|20240305|1|6|김철수^1|1|1|0|1|1|0|24|6|900$")),
                 QStringList{QStringLiteral("SMPS0003^NO$")});
        QCOMPARE(h.exchange(*phone, QStringLiteral("SMPL0002^7|0|99$")),
                 QStringList{QStringLiteral("SMPS0002|20240305|1|7^1|새우깡|1|1|0|24|6|0|0|x|1$")});
        // a picked line reaches the picking system
        QCOMPARE(h.exchange(*phone, line), QStringList{QStringLiteral("SMPS0003^OK$")});
        // The message travels on another socket than the phone's reply, so having that reply does
        // not mean this one has arrived.
        QVERIFY(picking->waitForReplies(1));
        QCOMPARE(picking->replies(), QStringList{QStringLiteral("STS0013|7|20240305|1^OK|1$")});
        QCOMPARE(h.actions.calls, QStringList{QStringLiteral("picked 7 20240305 1")});
        // the second report of the line changes nothing and tells nobody
        QCOMPARE(h.exchange(*phone, line), QStringList{QStringLiteral("SMPS0003^NO$")});
        QVERIFY(picking->staysAt(1));
        // A report refused as already done leaves the phone on the list, unlike the failing
        // confirmation further down.
        QCOMPARE(list.cell(3, list.firstDataRow()), QStringLiteral("홍길동"));
        // a failing confirmation answers its own refusal and drops the phone from the list
        h.actions.confirmThrows = true;
        // The refusal repeats partner, date and order number from the request, so the phone can
        // tell which order was not confirmed.
        QCOMPARE(h.exchange(*phone, QStringLiteral("SMPL0010|7|20240305|1|5|홍길동^x$")),
                 QStringList{QStringLiteral("SMPS0010|7|20240305|1^NO$")});
        QCOMPARE(list.cell(3, list.firstDataRow()), QString());

        QCOMPARE(value(db, QStringLiteral(R"(SELECT login_note FROM "TLogin_Log" WHERE login_type = 4)")),
                 QStringLiteral("스마트폰 접속 : 010-1111-2222"));
    }

    // Texts stored before separators were refused (or by other programs) go out with
    // each separator as a blank: the reply keeps its fields and its one end.
    void storedSeparatorsNeverCutAReply()
    {
        Hub h;
        Database& db = h.t.db();
        // The name holds all three separators of the wire format. It is put into the database by
        // the fixture, so no check on input stands in the way.
        addPartner(db, {.srl = 8,
                        .company = QStringLiteral("A|B^C$D상회"),
                        .tel = QStringLiteral("0318888888"),
                        .level = 75});
        // Besides two separators the name has 똠, which CP949 can write but EUC-KR cannot, so the
        // byte comparison also shows which code page the reply used.
        addGoods(db, {.srl = 3, .name = QStringLiteral("새우|깡$똠")});
        auto pda = h.client(DeviceHub::Kind::Pda);
        QCOMPARE(h.exchange(*pda, QStringLiteral("OUTPS0001|0^123456$")),
                 QStringList{QStringLiteral("OUTS0001^OK|4|홍길동$")});
        // Reads the socket's bytes directly, since TestClient::replies() would decode them and cut
        // at each $. It stops when the data ends in $; in CP949 no second byte of a syllable can
        // have that value.
        auto rawExchange = [](TestClient& c, const QString& text) {
            // Empties the socket first, so that bytes of an earlier reply do not end up at the
            // front of this one.
            c.replies(); // what came before
            c.send(text);
            QByteArray got;
            (void)QTest::qWaitFor(
                [&] {
                    got += c.socket.readAll();
                    return got.endsWith('$');
                },
                5000);
            return got;
        };
        // Each separator became one blank, giving A B C D, and the only $ left is the one that
        // ends the reply.
        QCOMPARE(rawExchange(*pda, QStringLiteral("OUTPS0003|5^8|x$")),
                 QByteArray("OUTS0003^8|A B C D\xbb\xf3\xc8\xb8|0318888888|0|75|N|N$"));
        QCOMPARE(rawExchange(*pda, QStringLiteral("OUTPS0007|5^3|goodssrl$")),
                 QByteArray(
                     "OUTS0007|STR^3|\xbb\xf5\xbf\xec \xb1\xf8 \x8c\x63|120g|\xb0\xb3|0|||0||0|0|0|x|x|ea$"));
    }

    // A request that fails on the phone server takes the phone off the connection list,
    // whatever made it fail, and changes nothing.
    void failedPhoneRequestsDropThePhone_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("reply");
        // What the fake answers when asked to confirm. It matters only in the first row; the
        // others report a picked line and must fail by their own fault, so it is true there.
        QTest::addColumn<bool>("confirms");
        QTest::newRow("confirmation refused") << QStringLiteral("SMPL0010|7|20240305|1|5|홍길동^x$")
                                              << QStringLiteral("SMPS0010|7|20240305|1^NO$") << false;
        // The body has three fields where the complete line in the next row has ten.
        QTest::newRow("picked line of three fields")
            << QStringLiteral("SMPL0003|7|20240305|1|5|홍길동^1|0|0$") << QStringLiteral("SMPS0003^NO$")
            << true;
        // The body is complete, but the header stops after the staff number.
        QTest::newRow("picked line without the staff name")
            << QStringLiteral("SMPL0003|7|20240305|1|5^1|1|1|0|1|1|0|24|6|900$")
            << QStringLiteral("SMPS0003^NO$") << true;
    }
    void failedPhoneRequestsDropThePhone()
    {
        QFETCH(QString, request);
        QFETCH(QString, reply);
        QFETCH(bool, confirms);
        Hub h;
        Database& db = h.t.db();
        db.ExecCommand(
            QStringLiteral(R"(INSERT INTO "sale_master_tmp" (regdate, sale_no, member_srl, delivery_state,
            delivery_no) VALUES ('20240305', 1, 7, 2, 1))"));
        db.ExecCommand(
            QStringLiteral(R"(INSERT INTO "sale_detail_tmp" (regdate, sale_no, goods_srl, goods_name,
            box_in_ea, ball_in_ea, order_quantity, delivery_state) VALUES ('20240305', 1, 1, '새우깡', 24, 6, 30, 1))"));
        // Set before the request is sent, since the fake reads it when the hub handles the
        // confirmation.
        h.actions.confirmResult = confirms;
        auto phone = h.client(DeviceHub::Kind::Smp);
        auto picking = h.client(DeviceHub::Kind::Picking);
        QCOMPARE(h.exchange(*phone, QStringLiteral("SMPL0001^123456$")),
                 QStringList{QStringLiteral("SMPS0001^OK|5|홍길동$")});
        GridModel& list = h.hub.grdsmartconnect();
        // Proves that the phone is on the list first; without this, the empty cell after the
        // request would prove nothing.
        QCOMPARE(list.cell(2, list.firstDataRow()), QStringLiteral("5"));
        QCOMPARE(h.exchange(*phone, request), QStringList{reply});
        QCOMPARE(list.cell(2, list.firstDataRow()), QString());
        QVERIFY(picking->staysAt(0));
        // The line was inserted with delivery state 1 and no delivered quantity, and reads so
        // still.
        QCOMPARE(
            value(db, QStringLiteral(
                          R"(SELECT delivery_state || '|' || delivery_quantity FROM "sale_detail_tmp")")),
            QStringLiteral("1|0"));
    }

    // A device request that meets a lock another connection holds fails at the hub's limit
    // with its NO reply and stores nothing; the request that waited behind it is served,
    // and the same order goes through once the lock is gone.
    void lockedRowFailsTheDeviceRequestAtItsLimit()
    {
        // Needs the threaded hub: on one thread, a request waiting for the lock would also stop
        // the test that has to release it.
        ThreadedHub h;
        Database& office = h.t.db();
        auto pda = h.client(DeviceHub::Kind::Pda);
        auto app = h.client(DeviceHub::Kind::Smpo);
        QCOMPARE(exchangeWith(*pda, kLogin), QStringList{QStringLiteral("OUTS0001^OK|4|홍길동$")});
        QCOMPARE(exchangeWith(*pda, kOrder1), QStringList{QStringLiteral("OUTS0005|7^OK$")});
        const QString lines =
            QStringLiteral(R"(SELECT COUNT(*) || '/' || SUM(order_quantity) FROM "sale_detail_tmp")");
        {
            // The transaction is never committed; it only holds its lock until the end of this
            // block.
            Transaction tx(office);
            // The office holds the partner's open order (SQLite: the write lock).
            office.select(QStringLiteral(R"(SELECT sale_no FROM "sale_master_tmp" WHERE member_srl = 7)") +
                          (usingPostgres() ? QStringLiteral(" FOR UPDATE") : QString()));
            // Sent without waiting for the answer, because the test must go on while the hub is
            // stuck on the lock.
            pda->send(kOrder2);
            QVERIFY(h.hubWaitsForLock());
            // A link test needs no login, so it can be sent by a client that has just connected.
            app->send(QStringLiteral("SMPOL0000^1$"));
            // The third reply is the one to look at: the login and the first order account for the
            // other two.
            QVERIFY(pda->waitForReplies(3));
            QCOMPARE(pda->replies().last(), QStringLiteral("OUTS0005|7^NO$"));
            QVERIFY(app->waitForReplies(1));
            QCOMPARE(app->replies(), QStringList{QStringLiteral("SMPOS0000^OK$")});
            // Still one line of ten pieces, so nothing of the refused order was stored.
            QCOMPARE(value(office, lines), QStringLiteral("1/10"));
        }
        QCOMPARE(exchangeWith(*pda, kOrder2), QStringList{QStringLiteral("OUTS0005|7^OK$")});
        // The three pieces of goods 2 make a new line and the five of goods 1 join the line of
        // ten: two lines, 10 + 5 + 3 = 18.
        QCOMPARE(value(office, lines), QStringLiteral("2/18"));
    }

    // The office saves a PDA order while the same PDA adds to it: the device waits for the
    // office's commit and adds on top of what the office stored; the order's total is the
    // sum of its lines.
    void deviceOrderWhileTheOfficeSavesTheSameOrder()
    {
        ThreadedHub h;
        Database& office = h.t.db();
        auto pda = h.client(DeviceHub::Kind::Pda);
        QCOMPARE(exchangeWith(*pda, kLogin), QStringList{QStringLiteral("OUTS0001^OK|4|홍길동$")});
        QCOMPARE(exchangeWith(*pda, kOrder1), QStringList{QStringLiteral("OUTS0005|7^OK$")});
        QTRY_COMPARE(h.board.calls.size(), 1); // the board heard of it, queued
        // ThreadedHub does not pin the clock, so the order's date is read from the database
        // instead of being written out here.
        const QString regdate = value(office, QStringLiteral(R"(SELECT regdate FROM "sale_master_tmp")"));
        const qint64 saleNo =
            value(office, QStringLiteral(R"(SELECT sale_no FROM "sale_master_tmp")")).toLongLong();

        // ThreadedHub has no station, so the office side gets its own here, on the fixture's
        // connection.
        ScriptedDialogs dialogs;
        Station station(office, dialogs);
        NullOrderBoard none;
        SaleOrder order;
        order.memberSrl = 7;
        // The code is the date followed by the order number padded to five digits: 20240305 and 1
        // would give 2024030500001.
        order.orderCode = regdate + QStringLiteral("%1").arg(saleNo, 5, 10, QLatin1Char('0'));
        // The office's picture of the order is taken now, with the first PDA order in it and
        // before the second is sent.
        order.loaded = ReadOrderSnapshot(office, regdate, saleNo);
        SaleLine first;
        first.goodsSrl = 1;
        first.goodsName = QStringLiteral("새우깡");
        first.price = 1000;
        // The office changes the line from ten pieces to twelve, a number that lets the final sum
        // show whose value the device added to.
        first.pieces = 12;
        first.loaded = true;
        order.lines = {first};
        {
            Transaction outer(office); // the save joins it: its locks stay until the commit below
            QCOMPARE(SaveSaleOrder(station, none, order).outcome, SaveOutcome::Changed);
            // Sent only after the save has run, so that the request meets the locks the open
            // transaction holds.
            pda->send(kOrder2);
            QVERIFY(h.hubWaitsForLock());
            // Must come before the hub's one-second lock limit runs out, or the device would get a
            // NO.
            outer.commit();
        }
        QVERIFY(pda->waitForReplies(3));
        QCOMPARE(pda->replies().last(), QStringLiteral("OUTS0005|7^OK$"));
        // The office's 12 plus the device's 5. Had the device built on the quantity from before
        // the save, it would have come to 10 + 5 = 15.
        QCOMPARE(
            value(office,
                  QStringLiteral(R"(SELECT SUM(order_quantity) FROM "sale_detail_tmp" WHERE goods_srl = 1)")),
            QStringLiteral("17"));
        QCOMPARE(
            value(office,
                  QStringLiteral(R"(SELECT SUM(order_quantity) FROM "sale_detail_tmp" WHERE goods_srl = 2)")),
            QStringLiteral("3"));
        // Both sides are computed by the database, so the check holds whatever prices the lines
        // were given.
        QCOMPARE(value(office, QStringLiteral(R"(SELECT SUM(sale_price) FROM "sale_master_tmp")")),
                 value(office,
                       QStringLiteral(R"(SELECT SUM(order_price * order_quantity) FROM "sale_detail_tmp")")));
    }

    // A phone confirms an order the office is sending to picking: the confirmation waits
    // for the send, then delivers the order once; the picking system hears of both in order,
    // and the board of the confirmation.
    void phoneConfirmsWhileTheOfficeSendsToPicking()
    {
        ThreadedHub h;
        Database& office = h.t.db();
        office.ExecCommand(
            QStringLiteral(R"(INSERT INTO "sale_master_tmp" (regdate, sale_no, member_srl, delivery_state,
            sale_price) VALUES ('20240305', 1, 7, 1, 30000))"));
        // The whole quantity is already entered as delivered, 30 pieces at 1000, which agrees with
        // the 30000 in the order.
        office.ExecCommand(
            QStringLiteral(R"(INSERT INTO "sale_detail_tmp" (regdate, sale_no, goods_srl, goods_name,
            order_quantity, order_price, delivery_quantity, delivery_price, delivery_state)
            VALUES ('20240305', 1, 1, '새우깡', 30, 1000, 30, 1000, 1))"));
        auto phone = h.client(DeviceHub::Kind::Smp);
        auto picking = h.client(DeviceHub::Kind::Picking);
        QCOMPARE(exchangeWith(*phone, QStringLiteral("SMPL0001^123456$")),
                 QStringList{QStringLiteral("SMPS0001^OK|5|홍길동$")});
        // The list is filled from the hub's thread and may lag behind the reply, so it is polled
        // instead of compared once.
        QTRY_COMPARE(h.hub.grdsmartconnect().cell(3, 0), QStringLiteral("홍길동"));
        {
            Transaction tx(office);
            // Run inside the open transaction, so the confirmation sent next finds the order
            // locked and has to wait for the commit.
            QCOMPARE(SendOrderToPicking(office, QStringLiteral("20240305"), 1, 7).result,
                     PickingSendResult::Sent);
            phone->send(QStringLiteral("SMPL0010|7|20240305|1|5|홍길동^x$"));
            QVERIFY(h.hubWaitsForLock());
            tx.commit();
        }
        QVERIFY(phone->waitForReplies(2));
        QCOMPARE(phone->replies().last(), QStringLiteral("SMPS0010|7|20240305|1^OK$"));
        // the send's text, stored with it, goes before the confirmation's
        QVERIFY(picking->waitForReplies(2));
        QCOMPARE(picking->replies(), (QStringList{QStringLiteral("STS0002|1^7|가나상회|20240305|1|0|1$"),
                                                  QStringLiteral("STS0010^OK$")}));
        // One row in sale_master and none left in sale_master_tmp: the order was moved, and moved
        // once.
        QCOMPARE(value(office, QStringLiteral(R"(SELECT COUNT(*) FROM "sale_master")")), QStringLiteral("1"));
        QCOMPARE(value(office, QStringLiteral(R"(SELECT COUNT(*) FROM "sale_master_tmp")")),
                 QStringLiteral("0"));
        QTRY_VERIFY(h.board.calls.contains(QStringLiteral("Delete1 20240305 1")));
        // and from the lower list, where a PDA order a phone confirmed would stand
        QTRY_VERIFY(h.board.calls.contains(QStringLiteral("Delete2 20240305 1")));
    }

    // A phone's print waits for the printer's answer without holding the hub: other
    // devices are served meanwhile, the phone's next request waits its turn.
    void printRequestHoldsOnlyItsPhone()
    {
        ThreadedHub h;
        QList<quint64> tickets;
        // Only the ticket is kept; it is what printFinished needs to match the answer to the
        // waiting request. No printing takes place.
        QObject::connect(
            &h.hub, &DeviceHubThread::printRequested,
            [&](quint64 ticket, const QString&, const QString&, int, int) { tickets << ticket; });
        auto phone = h.client(DeviceHub::Kind::Smp);
        auto pda = h.client(DeviceHub::Kind::Pda);
        QCOMPARE(exchangeWith(*phone, QStringLiteral("SMPL0001^123456$")),
                 QStringList{QStringLiteral("SMPS0001^OK|5|홍길동$")});
        // Both requests go out in one write, so the link test is already waiting behind the print
        // when the hub starts on it.
        phone->send(QStringLiteral("SMPL0020|7|20240305|1|5^0|0$SMPL0000^x$"));
        QTRY_COMPARE(tickets.size(), 1);
        // Runs while the print is still unanswered; a hub blocked by the print would leave this
        // PDA without its reply.
        QCOMPARE(exchangeWith(*pda, QStringLiteral("OUTPS0000|5^x$")),
                 QStringList{QStringLiteral("OUTS0000^OK$")});
        // The phone has only its login reply: neither the print nor the link test behind it has
        // been answered.
        QVERIFY(phone->staysAt(1));
        h.hub.printFinished(tickets[0], false);
        QVERIFY(phone->waitForReplies(3));
        // mid(1) skips the login. The failed print is answered with NO first, and only then the
        // request that waited behind it.
        QCOMPARE(phone->replies().mid(1),
                 QStringList({QStringLiteral("SMPS0020^NO$"), QStringLiteral("SMPS0000^OK$")}));
    }
};

// No widgets are used, so a core application is enough and the test runs without a display.
QTEST_GUILESS_MAIN(TestDeviceProtocolsTcp)
#include "test_device_protocols_tcp.moc"
