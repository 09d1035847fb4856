// Password guessing and socket hoarding from one host, against the real login protocols over
// loopback: the attacker binds 127.0.0.2, the centre's own device 127.0.0.1.

#include "core/password.h"
#include "link/fake_picking_actions.h"
#include "link/link_fixture.h"
#include "link/pda_protocol.h"
#include "link/smart_order_protocol.h"
#include "link/smart_picking_protocol.h"
#include "orders/order_fixtures.h"

#include <QSignalSpy>
#include <QTest>

using namespace velmora;
using namespace velmora::test;
using Kind = DeviceHub::Kind;

namespace {

const QHostAddress kAttacker(QStringLiteral("127.0.0.2"));
const QHostAddress kDevice(QHostAddress::LocalHost);

// What a login looks like on each port, with the reply a wrong password gets.
struct Port
{
    Kind kind;
    QString (*login)(const QString& password);
    QString no;
    QString okStart;
};

const Port kPorts[] = {
    {Kind::Pda, [](const QString& pw) -> QString { return QStringLiteral("OUTPS0001|0^") + pw + u'$'; },
     QStringLiteral("OUTS0001^NO$"), QStringLiteral("OUTS0001^OK|")},
    {Kind::Smp, [](const QString& pw) -> QString { return QStringLiteral("SMPL0001^") + pw + u'$'; },
     QStringLiteral("SMPS0001^NO$"), QStringLiteral("SMPS0001^OK|")},
    {Kind::Smpo,
     [](const QString& pw) -> QString { return QStringLiteral("SMPOL0001^01012345678|") + pw + u'$'; },
     QStringLiteral("SMPOS0001^NO$"), QStringLiteral("SMPOS0001^OK|")},
};

struct Centre
{
    explicit Centre(LoginThrottle::Policy policy = {}) : station(t.db(), dialogs), hub(station, board)
    {
        Database& db = t.db();
        addStaff(db, 5, QStringLiteral("홍길동"), QStringLiteral("123456"), QStringLiteral("010-1111-2222"));
        addPartner(db, {.srl = 7,
                        .company = QStringLiteral("가나상회"),
                        .tel = QStringLiteral("01012345678"),
                        .password = hashPassword(QStringLiteral("123456")),
                        .level = 75});
        hub.setProtocol(Kind::Pda, std::make_unique<PdaProtocol>());
        hub.setProtocol(Kind::Smp, std::make_unique<SmartPickingProtocol>(actions));
        hub.setProtocol(Kind::Smpo, std::make_unique<SmartOrderProtocol>());
        for (Kind kind : {Kind::Pda, Kind::Smp, Kind::Smpo})
            hub.server(kind).setLoginThrottle(
                std::make_unique<LoginThrottle>(policy, [this] { return clock; }));
        if (!hub.listen({0, 0, 0, 0}))
            throw std::runtime_error(hub.errorString().toStdString());
    }

    // A fresh connection from `from`, as a guesser opens one per few guesses.
    std::unique_ptr<TestClient> connect(Kind kind, const QHostAddress& from)
    {
        auto c = std::make_unique<TestClient>();
        if (!c->socket.bind(from) || (c->socket.connectToHost(QHostAddress::LocalHost, hub.port(kind)),
                                      !c->socket.waitForConnected(5000)))
            throw std::runtime_error("cannot connect from the given address");
        return c;
    }
    // One login on a connection of its own; the reply.
    QString login(const Port& port, const QHostAddress& from, const QString& password)
    {
        auto c = connect(port.kind, from);
        c->send(port.login(password));
        c->waitForReplies(1);
        return c->replies().value(0);
    }

    qint64 clock = 1'000'000;
    TestDatabase t;
    ScriptedDialogs dialogs;
    Station station;
    NullOrderBoard board;
    FakePickingActions actions;
    DeviceHub hub;
};

} // namespace

class TestLoginGuessing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void guessingPausesTheGuessersAddressOnly_data()
    {
        QTest::addColumn<int>("port");
        QTest::newRow("PDA") << 0;
        QTest::newRow("phone") << 1;
        QTest::newRow("ordering app") << 2;
    }
    void guessingPausesTheGuessersAddressOnly()
    {
        QFETCH(int, port);
        const Port& p = kPorts[port];
        Centre c;
        QSignalSpy paused(&c.hub.server(p.kind), &DeviceServer::loginPaused);
        // Five wrong guesses, each over a new connection.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(c.login(p, kAttacker, QStringLiteral("99990%1").arg(i)), p.no);
        QCOMPARE(paused.size(), 1);
        QCOMPARE(paused.at(0).at(0).toString(), QStringLiteral("127.0.0.2"));
        QCOMPARE(paused.at(0).at(1).toLongLong(), qint64(60'000));

        // The right password from the guesser is not even looked at.
        QCOMPARE(c.login(p, kAttacker, QStringLiteral("123456")), p.no);
        // The centre's own device logs in at once.
        QVERIFY(c.login(p, kDevice, QStringLiteral("123456")).startsWith(p.okStart));

        // After the pause one more wrong guess starts a pause twice as long, logged once.
        c.clock += 60'000;
        QCOMPARE(c.login(p, kAttacker, QStringLiteral("999910")), p.no);
        QCOMPARE(paused.size(), 2);
        QCOMPARE(paused.at(1).at(1).toLongLong(), qint64(120'000));
        c.clock += 119'000;
        QCOMPARE(c.login(p, kAttacker, QStringLiteral("123456")), p.no);
        QCOMPARE(paused.size(), 2);
        c.clock += 1'000;
        QVERIFY(c.login(p, kAttacker, QStringLiteral("123456")).startsWith(p.okStart));
    }

    // The schedule itself, on a clock of the test's.
    void throttleSchedule()
    {
        qint64 now = 0;
        LoginThrottle t(LoginThrottle::Policy{}, [&now] { return now; });
        using V = LoginThrottle::Verdict;
        const QHostAddress typist(QStringLiteral("10.0.0.5"));
        // A mistype every ten minutes all day never adds up to a pause.
        for (int i = 0; i < 100; ++i, now += 600'000) {
            QCOMPARE(t.verdict(typist), V::Check);
            QVERIFY(!t.failed(typist));
        }

        // A guesser: five free, then pauses that double up to an hour.
        const QHostAddress guesser(QStringLiteral("10.0.0.9"));
        for (int i = 0; i < 4; ++i)
            QVERIFY(!t.failed(guesser));
        QList<qint64> pauses;
        for (int i = 0; i < 8; ++i) {
            const auto pause = t.failed(guesser);
            QVERIFY(pause);
            pauses << pause->pauseMs;
            QCOMPARE(t.verdict(guesser), V::Paused);
            now += pause->pauseMs;
        }
        QCOMPARE(pauses, (QList<qint64>{60'000, 120'000, 240'000, 480'000, 960'000, 1'920'000, 3'600'000,
                                        3'600'000}));
        // A day without a failure forgets it.
        now += 86'400'000;
        for (int i = 0; i < 4; ++i)
            QVERIFY(!t.failed(guesser));

        // One IPv6 host holds a /64: its addresses count together.
        const QHostAddress v6a(QStringLiteral("2001:db8::1")), v6b(QStringLiteral("2001:db8::ffff:2")),
            other(QStringLiteral("2001:db8:0:1::1"));
        for (int i = 0; i < 4; ++i)
            QVERIFY(!t.failed(i % 2 ? v6a : v6b));
        QVERIFY(t.failed(v6a));
        QCOMPARE(t.verdict(v6b), V::Paused);
        QCOMPARE(t.verdict(other), V::Check);
    }

    void mistypingTwiceLogsInAtTheThirdTry()
    {
        Centre c;
        for (const Port& p : kPorts) {
            auto device = c.connect(p.kind, kDevice);
            device->send(p.login(QStringLiteral("12345")));
            device->send(p.login(QStringLiteral("1234567")));
            device->send(p.login(QStringLiteral("123456")));
            QVERIFY(device->waitForReplies(3));
            QCOMPARE(device->replies().mid(0, 2), (QStringList{p.no, p.no}));
            QVERIFY2(device->replies().at(2).startsWith(p.okStart), qPrintable(device->replies().at(2)));
        }
    }

    // Many addresses guessing at once drain the port's allowance: then only addresses that
    // have logged in before are checked, until it refills.
    void portCeilingHoldsManyAddresses()
    {
        LoginThrottle::Policy policy;
        policy.portBurst = 4;
        policy.portRefillMs = 60'000;
        Centre c(policy);
        const Port& pda = kPorts[0];
        QVERIFY(c.login(pda, kDevice, QStringLiteral("123456")).startsWith(pda.okStart));
        for (int i = 0; i < 4; ++i)
            QCOMPARE(c.login(pda, QHostAddress(QStringLiteral("127.0.0.%1").arg(10 + i)),
                             QStringLiteral("000000")),
                     pda.no);
        const QHostAddress fresh(QStringLiteral("127.0.0.30"));
        QCOMPARE(c.login(pda, fresh, QStringLiteral("123456")), pda.no);
        QVERIFY(c.login(pda, kDevice, QStringLiteral("123456")).startsWith(pda.okStart));
        c.clock += 60'000;
        QVERIFY(c.login(pda, fresh, QStringLiteral("123456")).startsWith(pda.okStart));
    }

    // One host opening silent sockets: its connections are capped and closed when idle, the
    // refusals are told once, and another host's PDA is served and, once logged in, keeps its
    // connection however long it idles.
    void idleSocketFloodLeavesTheOtherHostServed()
    {
        Centre c;
        DeviceServer& server = c.hub.server(Kind::Pda);
        server.setMaxConnections(20);
        server.setMaxConnectionsPerAddress(5);
        server.setIdleTimeoutMs(1000);
        QSignalSpy refused(&server, &DeviceServer::connectionRefused);
        std::vector<std::unique_ptr<TestClient>> flood;
        for (int i = 0; i < 12; ++i)
            flood.push_back(c.connect(Kind::Pda, kAttacker));
        QTRY_COMPARE(refused.size(), 1);
        QCOMPARE(refused.at(0).at(0).toString(), QStringLiteral("127.0.0.2"));
        QTRY_VERIFY(std::count_if(flood.begin(), flood.end(), [](const auto& s) {
                        return s->socket.state() == QAbstractSocket::UnconnectedState;
                    }) == 7);
        QCOMPARE(server.connectionCount(), 5);

        auto pda = c.connect(Kind::Pda, kDevice);
        pda->send(kPorts[0].login(QStringLiteral("123456")));
        QVERIFY(pda->waitForReplies(1));
        QVERIFY(pda->replies().at(0).startsWith(QStringLiteral("OUTS0001^OK|")));
        // The idle silent sockets go; the logged-in PDA stays.
        QTRY_COMPARE(server.connectionCount(), 1);
        QTest::qWait(2500);
        QCOMPARE(pda->socket.state(), QAbstractSocket::ConnectedState);
        pda->send(QStringLiteral("OUTPS0000|5^x$"));
        QVERIFY(pda->waitForReplies(2));
        QCOMPARE(pda->replies().at(1), QStringLiteral("OUTS0000^OK$"));
        QCOMPARE(refused.size(), 1);
    }
};

QTEST_MAIN(TestLoginGuessing)
#include "test_login_guessing.moc"
