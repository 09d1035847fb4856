// The ordering app's sign-ups and the slow password work behind them and behind logins,
// against a real hub over loopback: a stranger signs up from 127.0.0.2 while the centre's
// own devices on 127.0.0.1 are served.

#include "core/grid_model.h"
#include "core/password.h"
#include "link/hub_thread.h"
#include "link/link_fixture.h"
#include "link/pda_protocol.h"
#include "link/smart_order_protocol.h"
#include "orders/order_fixtures.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

using namespace velmora;
using namespace velmora::test;
using Kind = DeviceHub::Kind;

namespace {

const QHostAddress kStranger(QStringLiteral("127.0.0.2"));
const QHostAddress kDevice(QHostAddress::LocalHost);
const QString kNew = QStringLiteral("SMPOS0001^NEW|031-555-0100$");
const QString kNo = QStringLiteral("SMPOS0001^NO$");

QString signUpText(const QString& tel)
{
    return QStringLiteral("SMPOL0001^%1|pw|새가게|경기|수원시|매탄동|x|12|x$").arg(tel);
}

std::unique_ptr<TestClient> connectFrom(quint16 port, const QHostAddress& from)
{
    auto c = std::make_unique<TestClient>();
    if (!c->socket.bind(from) ||
        (c->socket.connectToHost(QHostAddress::LocalHost, port), !c->socket.waitForConnected(5000)))
        throw std::runtime_error("cannot connect from the given address");
    return c;
}

struct Centre
{
    explicit Centre(SignUpLimits::Policy limits = {}) : station(t.db(), dialogs)
    {
        station.ShopTel = QStringLiteral("031-555-0100");
        addStaff(t.db(), 5, QStringLiteral("홍길동"), QStringLiteral("123456"),
                 QStringLiteral("010-1111-2222"));
        hub = std::make_unique<DeviceHub>(station, board);
        hub->setProtocol(Kind::Pda, std::make_unique<PdaProtocol>());
        hub->setProtocol(Kind::Smpo, std::make_unique<SmartOrderProtocol>(limits, [this] { return clock; }));
        // One thread, so that a test can hold it.
        hub->setSlowWorkThreads(1);
        if (!hub->listen({0, 0, 0, 0}))
            throw std::runtime_error(hub->errorString().toStdString());
    }
    ~Centre() { gate.release(100); }

    QString signUp(const QHostAddress& from, const QString& tel)
    {
        auto c = connectFrom(hub->port(Kind::Smpo), from);
        c->send(signUpText(tel));
        c->waitForReplies(1);
        return c->replies().value(0);
    }
    int partners()
    {
        return t.db().QueryValue(QStringLiteral(R"(SELECT COUNT(*) FROM "member")"), {}).toInt();
    }
    // Keeps the pool's only thread busy until the gate opens.
    void holdPool()
    {
        hub->server(Kind::Smpo).slowWorkPool()->start([this] { gate.acquire(); });
    }

    qint64 clock = 1'000'000;
    TestDatabase t;
    ScriptedDialogs dialogs;
    Station station;
    NullOrderBoard board;
    QSemaphore gate; // outlives the hub, whose pool waits for the held thread
    std::unique_ptr<DeviceHub> hub;
};

} // namespace

class TestSignUps : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void oneAddressIsLimitedWhileAnotherSignsUp()
    {
        Centre c({.perAddress = 2});
        QSignalSpy told(&c.hub->server(Kind::Smpo), &DeviceServer::notice);
        QCOMPARE(c.signUp(kStranger, QStringLiteral("01000000001")), kNew);
        QCOMPARE(c.signUp(kStranger, QStringLiteral("01000000002")), kNew);
        QCOMPARE(c.signUp(kStranger, QStringLiteral("01000000003")), kNo);
        QCOMPARE(c.signUp(kStranger, QStringLiteral("01000000004")), kNo);
        QCOMPARE(c.partners(), 2);
        QCOMPARE(told.size(), 1);
        QVERIFY(told.at(0).at(0).toString().contains(u"127.0.0.2"));
        // Another address still signs up; a known partner of the limited one still logs in.
        QCOMPARE(c.signUp(kDevice, QStringLiteral("01000000005")), kNew);
        QCOMPARE(c.signUp(kStranger, QStringLiteral("01000000001")),
                 QStringLiteral("SMPOS0001^ALLOW|031-555-0100$"));
        QCOMPARE(c.partners(), 3);
        // An hour after its first sign-up the address may sign up again, and is told of anew.
        c.clock += 3'600'000;
        QCOMPARE(c.signUp(kStranger, QStringLiteral("01000000006")), kNew);
        QCOMPARE(c.signUp(kStranger, QStringLiteral("01000000007")), kNew);
        QCOMPARE(c.signUp(kStranger, QStringLiteral("01000000008")), kNo);
        QCOMPARE(told.size(), 2);
    }

    void hubWideLimitAndWaitingCap()
    {
        {
            Centre c({.perAddress = 5, .hubWide = 2});
            QSignalSpy told(&c.hub->server(Kind::Smpo), &DeviceServer::notice);
            QCOMPARE(c.signUp(kStranger, QStringLiteral("01000000001")), kNew);
            QCOMPARE(c.signUp(kDevice, QStringLiteral("01000000002")), kNew);
            QCOMPARE(c.signUp(QHostAddress(QStringLiteral("127.0.0.3")), QStringLiteral("01000000003")), kNo);
            QCOMPARE(c.signUp(kDevice, QStringLiteral("01000000004")), kNo);
            QCOMPARE(c.partners(), 2);
            QCOMPARE(told.size(), 1);
        }
        {
            // Two wait already (one approved partner does not count): one more may sign up.
            Centre c({.maxWaiting = 3});
            addPartner(c.t.db(), {.srl = 1, .tel = QStringLiteral("0311"), .allow = QStringLiteral("N")});
            addPartner(c.t.db(), {.srl = 2, .tel = QStringLiteral("0312"), .allow = QStringLiteral("N")});
            addPartner(c.t.db(), {.srl = 3, .tel = QStringLiteral("0313")});
            QSignalSpy told(&c.hub->server(Kind::Smpo), &DeviceServer::notice);
            QCOMPARE(c.signUp(kStranger, QStringLiteral("01000000001")), kNew);
            QCOMPARE(c.signUp(kDevice, QStringLiteral("01000000002")), kNo);
            QCOMPARE(c.signUp(kDevice, QStringLiteral("01000000003")), kNo);
            QCOMPARE(c.partners(), 4);
            QCOMPARE(told.size(), 1);
        }
    }

    // While a hash waits for the pool, its connection's next request waits behind it and
    // every other connection is answered.
    void otherConnectionsGoOnWhileAHashRuns()
    {
        Centre c;
        c.holdPool();
        auto app = connectFrom(c.hub->port(Kind::Smpo), kStranger);
        app->send(signUpText(QStringLiteral("01000000001")) + QStringLiteral("SMPOL0000^x$"));
        QTRY_COMPARE(c.hub->server(Kind::Smpo).slowWorkPending(), 1);
        auto pda = connectFrom(c.hub->port(Kind::Pda), kDevice);
        pda->send(QStringLiteral("OUTPS0000|0^x$"));
        QVERIFY(pda->waitForReplies(1));
        QVERIFY(app->staysAt(0));
        c.gate.release();
        QVERIFY(app->waitForReplies(2));
        QCOMPARE(app->replies(), QStringList({kNew, QStringLiteral("SMPOS0000^OK$")}));
        QCOMPARE(c.partners(), 1);
    }

    // Logins of one address arriving at once are checked one after the other, so the
    // guessing throttle pauses the address after its fifth wrong password as before.
    void loginsOfOneAddressAreCheckedInTurn()
    {
        Centre c;
        addPartner(c.t.db(),
                   {.srl = 7, .tel = QStringLiteral("01012345678"), .password = hashPassword("123456")});
        QSignalSpy paused(&c.hub->server(Kind::Smpo), &DeviceServer::loginPaused);
        const quint64 before = slowPasswordChecks();
        std::vector<std::unique_ptr<TestClient>> guessers;
        for (int i = 0; i < 8; ++i) {
            guessers.push_back(connectFrom(c.hub->port(Kind::Smpo), kStranger));
            guessers.back()->send(QStringLiteral("SMPOL0001^01012345678|99990%1$").arg(i));
        }
        for (auto& g : guessers) {
            QVERIFY(g->waitForReplies(1));
            QCOMPARE(g->replies().value(0), kNo);
        }
        QCOMPARE(slowPasswordChecks() - before, quint64(5));
        QCOMPARE(paused.size(), 1);
    }

    // A partner search reads on the pool with a connection of its own: one answer per body
    // part, in order, before the requester's next request.
    void longListReadOnThePool()
    {
        Centre c;
        addPartner(c.t.db(),
                   {.srl = 7, .company = QStringLiteral("가나상회"), .tel = QStringLiteral("0311")});
        addPartner(c.t.db(),
                   {.srl = 8, .company = QStringLiteral("가나마트"), .tel = QStringLiteral("0312")});
        auto pda = connectFrom(c.hub->port(Kind::Pda), kDevice);
        pda->send(QStringLiteral("OUTPS0001|0^123456$"));
        QVERIFY(pda->waitForReplies(1));
        c.holdPool();
        pda->send(QStringLiteral("OUTPS0003|5^0|가나^8|x$OUTPS0000|5^x$"));
        QTRY_COMPARE(c.hub->server(Kind::Pda).slowWorkPending(), 1);
        auto other = connectFrom(c.hub->port(Kind::Pda), kStranger);
        other->send(QStringLiteral("OUTPS0000|0^x$"));
        QVERIFY(other->waitForReplies(1));
        QVERIFY(pda->staysAt(1));
        c.gate.release();
        QVERIFY(pda->waitForReplies(4));
        QCOMPARE(pda->replies().mid(1),
                 QStringList({QStringLiteral("OUTS0003^7|가나상회|0311|0|80|N|N^8|가나마트|0312|0|80|N|N$"),
                              QStringLiteral("OUTS0003^8|가나마트|0312|0|80|N|N$"),
                              QStringLiteral("OUTS0000^OK$")}));
    }

    // A device that closes while its login's hash runs is logged in and out in that order;
    // a sign-up whose app closed meanwhile is stored.
    void closedConnectionsWorkIsFinished()
    {
        Centre c;
        c.holdPool();
        auto pda = connectFrom(c.hub->port(Kind::Pda), kDevice);
        pda->send(QStringLiteral("OUTPS0001|0^123456$"));
        auto app = connectFrom(c.hub->port(Kind::Smpo), kStranger);
        app->send(signUpText(QStringLiteral("01000000001")));
        QTRY_COMPARE(c.hub->server(Kind::Pda).slowWorkPending() + c.hub->server(Kind::Smpo).slowWorkPending(),
                     2);
        pda->socket.disconnectFromHost();
        app->socket.disconnectFromHost();
        QTRY_COMPARE(c.hub->server(Kind::Smpo).connectionCount() + c.hub->server(Kind::Pda).connectionCount(),
                     2);
        QTest::qWait(100); // the closes reach the hub
        c.gate.release();
        QTRY_COMPARE(c.hub->server(Kind::Pda).connectionCount(), 0);
        QTRY_COMPARE(c.hub->server(Kind::Smpo).connectionCount(), 0);
        QCOMPARE(c.partners(), 1);
        QCOMPARE(c.t.db().QueryValue(QStringLiteral(R"(SELECT COUNT(*) FROM "TLogin_Log" WHERE login_type = 3
                     AND (login_note = 'PDA 출고 접속' OR login_note = 'PDA 출고 접속 종료:010-1111-2222'))"),
                                     {}),
                 QStringLiteral("2"));
        QVERIFY(c.hub->grdpdaconnect().rowIsEmpty(c.hub->grdpdaconnect().firstDataRow()));
        // The clear-text password was stored hashed by the login.
        QVERIFY(c.t.db()
                    .QueryValue(
                        QStringLiteral(R"(SELECT man_password FROM "officeman" WHERE officeman_srl = 5)"), {})
                    .startsWith(u"$argon2"));
    }

    // The hub goes while a hash waits: nothing is stored, nothing reports to a server gone.
    void hubGoesWhileAHashRuns()
    {
        Centre c;
        c.hub->server(Kind::Smpo).slowWorkPool()->start([] { QThread::msleep(200); });
        auto app = connectFrom(c.hub->port(Kind::Smpo), kStranger);
        app->send(signUpText(QStringLiteral("01000000001")));
        QTRY_COMPARE(c.hub->server(Kind::Smpo).slowWorkPending(), 1);
        c.hub.reset();
        QTest::qWait(50);
        QCOMPARE(c.partners(), 0);
    }

    // Two connections at once: the office stores a waiting partner (the cap's last place)
    // while the hub's sign-up waits for the same lock; the hub counts it and refuses.
    void waitingCapHoldsAgainstAnotherConnection()
    {
        TestDatabase t;
        Database& office = t.db();
        DeviceHubThread hub;
        DeviceHubThread::Config config;
        config.db = office.config();
        config.ports = {0, 0, 0, 0};
        config.lockTimeoutMs = 5000;
        config.signUps.maxWaiting = 1;
        QVERIFY(hub.start(config));
        auto app = connectFrom(hub.port(Kind::Smpo), kStranger);
        {
            Transaction tx(office);
            office.lockKey(QStringLiteral("member.member_srl"));
            addPartner(office, {.srl = 1, .tel = QStringLiteral("0311"), .allow = QStringLiteral("N")});
            app->send(signUpText(QStringLiteral("01000000001")));
            if (usingPostgres()) {
                auto probe = t.secondConnection();
                QVERIFY(QTest::qWaitFor(
                    [&] {
                        return probe->QueryValue(
                                   QStringLiteral("SELECT COUNT(*) FROM pg_locks WHERE NOT granted"), {}) !=
                               u"0";
                    },
                    5000));
            }
            tx.commit();
        }
        QVERIFY(app->waitForReplies(1));
        QCOMPARE(app->replies().value(0), kNo);
        QCOMPARE(office.QueryValue(QStringLiteral(R"(SELECT COUNT(*) FROM "member")"), {}),
                 QStringLiteral("1"));
        hub.stop();
    }
};

QTEST_MAIN(TestSignUps)
#include "test_sign_ups.moc"
