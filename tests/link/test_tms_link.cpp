/*
 * Checks how the TMS endpoint is read from the setup table and how a link waits, connects and
 * retries. The data-driven test inserts rows into its own TestDatabase, reads the endpoint back
 * and arms a link with it, which must succeed exactly when the endpoint is set. The second test
 * pairs a link with a QTcpServer on the local host and follows the state, the timer and the lamp
 * signal through connect, loss, reconnect and a server that is gone.
 */
#include "link/tms_link.h"
#include "support/test_db.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

using namespace velmora;
using namespace velmora::test;

class TestTmsLink : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void endpointFromTheOutserveripRow_data()
    {
        QTest::addColumn<QString>("rows"); // VALUES of (setup_part, setup_srl, setup_key1, setup_key2)
        QTest::addColumn<QString>("address");
        // 0 stands for "no endpoint expected": isSet() and arm() must then be false, and the
        // address is not compared.
        QTest::addColumn<int>("port");
        QTest::newRow("no row") << ""
                                << "" << 0;
        QTest::newRow("address and port") << "('outserverip', '0', ' 10.0.0.9 ', '7001')"
                                          << "10.0.0.9" << 7001;
        QTest::newRow("no port") << "('outserverip', '0', '10.0.0.9', '')"
                                 << "" << 0;
        QTest::newRow("no address") << "('outserverip', '0', '', '7001')"
                                    << "" << 0;
        // The largest TCP port is 65535, so 70000 leaves the whole endpoint unset.
        QTest::newRow("port out of range") << "('outserverip', '0', '10.0.0.9', '70000')"
                                           << "" << 0;
        QTest::newRow("port no number") << "('outserverip', '0', '10.0.0.9', 'tms')"
                                        << "" << 0;
        QTest::newRow("the first row by setup_srl")
            << "('outserverip', 'B', '10.0.0.2', '2'), ('outserverip', 'A', '10.0.0.1', '1')"
            << "10.0.0.1" << 1;
        QTest::newRow("the settings window's row does not count")
            << "('tmsserverip', 'TMS', '10.0.0.9', '7001')"
            << "" << 0;
    }
    void endpointFromTheOutserveripRow()
    {
        QFETCH(QString, rows);
        QFETCH(QString, address);
        QFETCH(int, port);
        TestDatabase t;
        if (!rows.isEmpty())
            t.db().ExecCommand(
                QStringLiteral(
                    R"(INSERT INTO "Tsystem_setup" (setup_part, setup_srl, setup_key1, setup_key2) VALUES )") +
                rows);
        const TmsEndpoint e = ReadTmsEndpoint(t.db());
        QCOMPARE(e.isSet(), port != 0);
        if (e.isSet()) {
            QCOMPARE(e.address, address);
            QCOMPARE(int(e.port), port);
        }
        TmsLink link;
        QCOMPARE(link.arm(e), port != 0);
        QCOMPARE(link.TMSTimer().isActive(), port != 0);
        // Holds for refused endpoints too, so the interval does not depend on a successful arm().
        QCOMPARE(link.TMSTimer().interval(), 10'000);
    }

    void connectsAndReconnectsAfterLoss()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        // With 100 ms between attempts, the waits below end well within the default QTRY timeout.
        TmsLink link(nullptr, 100);
        QSignalSpy lamp(&link, &TmsLink::connectedChanged);
        QVERIFY(link.arm({QStringLiteral("127.0.0.1"), server.serverPort()}));
        QCOMPARE(link.state(), TmsLink::State::Waiting);
        // arm() only starts the timer; the first attempt comes one interval later.
        QVERIFY(!server.hasPendingConnections());

        QTRY_VERIFY(link.isConnected());
        QVERIFY(!link.TMSTimer().isActive());
        QCOMPARE(lamp.count(), 1);
        // Taking the signal out empties the spy, so the next count of 1 covers the loss alone.
        QCOMPARE(lamp.takeFirst().at(0).toBool(), true);
        QTRY_VERIFY(server.hasPendingConnections());
        QTcpSocket* peer = server.nextPendingConnection();

        // the server drops the link: the lamp goes red, a new attempt follows one interval later
        peer->close();
        QTRY_COMPARE(link.state(), TmsLink::State::Waiting);
        QVERIFY(link.TMSTimer().isActive());
        QCOMPARE(lamp.count(), 1);
        QCOMPARE(lamp.takeFirst().at(0).toBool(), false);
        QTRY_VERIFY(link.isConnected());
        QTRY_VERIFY(server.hasPendingConnections());
        QCOMPARE(lamp.count(), 1);

        // a server that is gone: the attempts fail quietly and keep coming
        server.close();
        delete server.nextPendingConnection();
        link.stop();
        QCOMPARE(link.state(), TmsLink::State::Idle);
        QVERIFY(!link.TMSTimer().isActive());
        // Cleared only after stop(), so signals from the old connection are not counted as failed
        // attempts.
        lamp.clear();
        QVERIFY(link.arm(link.endpoint()));
        // Two signals are needed to show that a failed attempt is followed by another.
        QTRY_VERIFY(lamp.count() >= 2);
        for (const QList<QVariant>& signal : std::as_const(lamp))
            QCOMPARE(signal.at(0).toBool(), false);
        QVERIFY(link.state() != TmsLink::State::Connected);
    }
};

QTEST_GUILESS_MAIN(TestTmsLink)
#include "test_tms_link.moc"
