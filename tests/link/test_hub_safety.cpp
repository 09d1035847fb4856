// The hub against peers that misbehave or simply keep talking: the wire code page, oversize
// requests, too many connections, resets, the shutdown, and one server telling another.

#include "core/code_page.h"
#include "link_fixture.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <sys/socket.h>

using namespace velmora;
using namespace velmora::test;
using Kind = DeviceHub::Kind;

namespace {

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// Closes with a reset instead of an orderly close.
void resetConnection(QTcpSocket& socket)
{
    const linger hard{1, 0};
    ::setsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    socket.abort();
}

} // namespace

class TestHubSafety : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Unified Hangul Code, not IBM-949: syllables outside KS X 1001 and the backslash.
    void wireCodePage_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("wire");
        QTest::newRow("똠") << QStringLiteral("똠") << bytes({0x8C, 0x63});
        QTest::newRow("뷁") << QStringLiteral("뷁") << bytes({0x94, 0xEE});
        QTest::newRow("갂") << QStringLiteral("갂") << bytes({0x81, 0x41});
        QTest::newRow("가") << QStringLiteral("가") << bytes({0xB0, 0xA1});
        QTest::newRow("backslash") << QStringLiteral("a\\b") << QByteArray("a\\b");
    }
    void wireCodePage()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, wire);
        QCOMPARE(wireEncoder().encode(text), wire);
        QCOMPARE(QString(wireDecoder().decode(wire)), text);
    }

    void extendedHangulTravelsThroughTheServerUnchanged()
    {
        HubFixture f;
        auto pda = f.client(Kind::Pda);
        // "OUTPS0099^똠뷁\$" as the device sends it; the echo comes back byte for byte.
        pda->sendRaw(QByteArray("OUTPS0099^") + bytes({0x8C, 0x63, 0x94, 0xEE}) + QByteArray("\\$"));
        QVERIFY(QTest::qWaitFor([&] { return pda->socket.bytesAvailable() >= 29; }, 5000));
        QCOMPARE(pda->socket.readAll(),
                 QByteArray("OUTS0099^[OUTPS0099]/[") + bytes({0x8C, 0x63, 0x94, 0xEE}) + QByteArray("\\]$"));
    }

    void oversizeCompleteRequestClosesTheConnection()
    {
        HubFixture f;
        auto pda = f.client(Kind::Pda);
        // One write: a good request, then one of more than a million characters with its end.
        pda->sendRaw(QByteArray("OUTPS0000^1$OUTPS0000^") +
                     QByteArray(DeviceServer::kMaxUnfinished + 10, 'x') + QByteArray("$"));
        QVERIFY(pda->waitForClosed(10000));
        QCOMPARE(pda->replies(), QStringList{"OUTS0000^OK$"});
        QCOMPARE(f.pdaProtocol->handled.value(QStringLiteral("OUTPS0000")), 1);
    }

    void connectionsBeyondTheCapAreClosedAtOnce()
    {
        HubFixture f;
        // The cap is a setting; a small one keeps the test quick.
        constexpr int kCap = 256;
        f.hub.server(Kind::Smpo).setMaxConnections(kCap);
        f.hub.server(Kind::Smpo).setMaxConnectionsPerAddress(kCap);
        std::vector<std::unique_ptr<TestClient>> clients;
        // Connected without waiting, so the server accepts them as they come.
        for (int i = 0; i < kCap; ++i) {
            clients.push_back(std::make_unique<TestClient>());
            clients.back()->socket.connectToHost(QHostAddress::LocalHost, f.hub.port(Kind::Smpo));
            if (i % 32 == 31)
                QTest::qWait(20);
        }
        QTRY_COMPARE_WITH_TIMEOUT(f.hub.server(Kind::Smpo).connectionCount(), kCap,
                                  20000);
        auto extra = f.client(Kind::Smpo);
        QVERIFY(extra->waitForClosed());
        QCOMPARE(f.hub.server(Kind::Smpo).connectionCount(), kCap);
        // A freed place is taken again.
        clients.front()->socket.disconnectFromHost();
        QTRY_COMPARE(f.hub.server(Kind::Smpo).connectionCount(), kCap - 1);
        auto again = f.client(Kind::Smpo);
        again->send(QStringLiteral("SMPOL0000^1$"));
        QVERIFY(again->waitForReplies(1));
    }

    void resetRemovesTheListRowWithoutLogoutRow()
    {
        HubFixture f;
        const QString logoutRows =
            QStringLiteral(R"(SELECT COUNT(*) FROM "TLogin_Log" WHERE login_type = 3)");
        auto pda = f.client(Kind::Pda);
        pda->send(QStringLiteral("OUTPS0001^5|010-1111-2222|김철수$"));
        QVERIFY(pda->waitForReplies(1));
        QCOMPARE(f.hub.grdpdaconnect().cell(1, 0), QStringLiteral("010-1111-2222"));
        resetConnection(pda->socket);
        QTRY_VERIFY(f.hub.grdpdaconnect().rowIsEmpty(0));
        QTRY_COMPARE(f.hub.server(Kind::Pda).connectionCount(), 0);
        QCOMPARE(f.count(logoutRows), 0);

        // An orderly close still writes its row.
        auto other = f.client(Kind::Pda);
        other->send(QStringLiteral("OUTPS0001^6|010-3333-4444|이영희$"));
        QVERIFY(other->waitForReplies(1));
        other->socket.disconnectFromHost();
        QTRY_COMPARE(f.count(logoutRows), 1);
    }

    void shutdownHandlesNothingMoreAndBoundsTheWait()
    {
        HubFixture f;
        // A PDA that stops reading while megabytes of replies wait for it.
        auto slow = std::make_unique<TestClient>();
        slow->socket.setReadBufferSize(1);
        slow->socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
        QVERIFY(slow->connectTo(f.hub.port(Kind::Pda)));
        QByteArray flood("OUTPS0000");
        for (int i = 0; i < 200'000; ++i)
            flood += "^x";
        slow->sendRaw(flood + "$");
        QTRY_COMPARE_WITH_TIMEOUT(f.pdaProtocol->handled.value(QStringLiteral("OUTPS0000")), 1, 20000);
        // A phone that keeps sending requests that would store rows.
        auto chatty = f.client(Kind::Smp);
        chatty->send(QStringLiteral("SMPL0000^1$"));
        QVERIFY(chatty->waitForReplies(1));

        QElapsedTimer clock;
        clock.start();
        f.hub.sendGoodbyes(2000);
        QVERIFY2(clock.elapsed() < 8000, "the goodbye wait is bounded");
        f.t.db().close();
        for (int i = 0; i < 5; ++i)
            chatty->send(QStringLiteral("SMPL0050^ok|late%1$").arg(i));
        QVERIFY(chatty->waitForReplies(2));
        QVERIFY(chatty->staysAt(2, 300));
        QCOMPARE(chatty->replies().last(), QStringLiteral("SMPS9999^OK$"));
        QCOMPARE(f.smpProtocol->handled.value(QStringLiteral("SMPL0050")), 0);
        QVERIFY(!f.t.db().isOpen());
        f.hub.close();
    }

    void handlerReachesThePickingSystemAndPickingHasNoGate()
    {
        HubFixture f;
        auto picking = std::make_unique<LinkTestProtocol>(QStringLiteral("STL"), QString(), -1, false);
        LinkTestProtocol* pickingProtocol = picking.get();
        f.hub.setProtocol(Kind::Picking, std::move(picking));
        auto system = f.client(Kind::Picking);
        auto phone = f.client(Kind::Smp);
        // No login on the picking port: a gated code is served.
        system->send(QStringLiteral("STL0007^1$"));
        QTRY_COMPARE(pickingProtocol->handled.value(QStringLiteral("STL0007")), 1);
        phone->send(QStringLiteral("SMPL0001^7|010-1|김$"));
        QVERIFY(phone->waitForReplies(1));
        phone->send(QStringLiteral("SMPL0030|x|x|x|7^20240105$"));
        QVERIFY(phone->waitForReplies(2));
        QCOMPARE(phone->replies().last(), QStringLiteral("SMPS0030^OK$"));
        QVERIFY(system->waitForReplies(2));
        QCOMPARE(system->replies().last(), QStringLiteral("STS0013^20240105$"));
    }
};

QTEST_GUILESS_MAIN(TestHubSafety)
#include "test_hub_safety.moc"
