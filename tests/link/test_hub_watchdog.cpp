// velmora-hub as a systemd service: the state messages it sends to the service manager and
// the watchdog pings from the device thread, read from a notify socket the test binds.

#include "link/hub_service.h"
#include "link_fixture.h"
#include "support/hub_process.h"

#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace velmora;
using namespace velmora::test;

namespace {

// The service manager's end: a Unix datagram socket named by NOTIFY_SOCKET.
class NotifySocket
{
public:
    NotifySocket()
    {
        const QByteArray path = QFile::encodeName(m_dir.filePath(QStringLiteral("notify")));
        m_fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
            throw std::runtime_error("cannot bind the notify socket");
        qputenv("NOTIFY_SOCKET", path);
    }
    ~NotifySocket()
    {
        qunsetenv("NOTIFY_SOCKET");
        ::close(m_fd);
    }
    NotifySocket(const NotifySocket&) = delete;
    NotifySocket& operator=(const NotifySocket&) = delete;

    // The next message within `ms`; empty when none came.
    QByteArray next(int ms)
    {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0)
            return {};
        char buffer[4096];
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        return n > 0 ? QByteArray(buffer, int(n)) : QByteArray();
    }
    // Every message that arrives within `ms`, each with the milliseconds since the call.
    QList<QPair<qint64, QByteArray>> collect(int ms)
    {
        QList<QPair<qint64, QByteArray>> out;
        QElapsedTimer clock;
        clock.start();
        for (qint64 left = ms; left > 0; left = ms - clock.elapsed())
            if (QByteArray m = next(int(left)); !m.isEmpty())
                out.append({clock.elapsed(), m});
        return out;
    }

private:
    QTemporaryDir m_dir;
    int m_fd = -1;
};

int pings(const QList<QPair<qint64, QByteArray>>& messages)
{
    int n = 0;
    for (const auto& m : messages)
        n += m.second == "WATCHDOG=1";
    return n;
}

// The environment systemd gives a service with WatchdogSec (in microseconds).
struct WatchdogEnvironment
{
    WatchdogEnvironment(const QByteArray& usec, const QByteArray& pid)
    {
        if (!usec.isEmpty())
            qputenv("WATCHDOG_USEC", usec);
        if (!pid.isEmpty())
            qputenv("WATCHDOG_PID", pid);
    }
    ~WatchdogEnvironment()
    {
        qunsetenv("WATCHDOG_USEC");
        qunsetenv("WATCHDOG_PID");
    }
};

struct ServiceFixture
{
    TestDatabase t;
    HubProcess files{t.config()}; // only its settings file: the service runs in this process
    NotifySocket manager;

    ServiceFixture()
    {
        t.db().ExecCommand(
            QStringLiteral(R"(INSERT INTO "Tshop_setup" (shop_srl, shop_tel) VALUES (1, '02-123-4567'))"));
    }
};

} // namespace

class TestHubWatchdog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readyPingsFromTheDeviceThreadAndStopping()
    {
        ServiceFixture f;
        WatchdogEnvironment watchdog("400000", QByteArray::number(::getpid())); // WatchdogSec=0.4
        HubService service(f.files.settingsPath());
        QVERIFY(service.start());

        // Ready once the ports listen, with the ports in the status line.
        QByteArray ready;
        while (!ready.startsWith("READY=1")) {
            ready = f.manager.next(5000);
            QVERIFY(!ready.isEmpty());
        }
        QVERIFY2(ready.startsWith("READY=1\nSTATUS=listening: pda="), ready.constData());
        QVERIFY(ready.contains(" app="));

        // Every 200 ms: about 10 in two seconds (a loaded machine may delay a few).
        const auto running = f.manager.collect(2000);
        QVERIFY2(pings(running) >= 5 && pings(running) <= 11, qPrintable(QString::number(pings(running))));

        // The device thread hangs in a request: no ping while it does, and they come back
        // once it is free again.
        std::atomic<bool> entered{false};
        std::atomic<bool> release{false};
        std::thread request([&] {
            service.hub().runOnHub([&](DeviceHub&, Database&) {
                entered = true;
                while (!release)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            });
        });
        QVERIFY(QTest::qWaitFor([&] { return entered.load(); }, 5000));
        f.manager.collect(50); // a ping sent just before
        const auto hung = f.manager.collect(1200);
        release = true;
        request.join();
        QCOMPARE(pings(hung), 0);
        QCOMPARE(f.manager.next(2000), QByteArray("WATCHDOG=1"));

        service.shutdown();
        bool stopping = false;
        for (const auto& m : f.manager.collect(300))
            stopping = stopping || m.second == "STOPPING=1";
        QVERIFY(stopping);
    }

    // Only the process systemd watches pings, and only when it asked for a watchdog.
    void noWatchdogNoPings_data()
    {
        QTest::addColumn<QByteArray>("usec");
        QTest::addColumn<QByteArray>("pid");
        QTest::newRow("no WatchdogSec") << QByteArray() << QByteArray();
        QTest::newRow("another process's watchdog")
            << QByteArray("400000") << QByteArray::number(::getppid());
    }
    void noWatchdogNoPings()
    {
        QFETCH(QByteArray, usec);
        QFETCH(QByteArray, pid);
        ServiceFixture f;
        WatchdogEnvironment watchdog(usec, pid);
        HubService service(f.files.settingsPath());
        QVERIFY(service.start());
        const auto messages = f.manager.collect(700);
        QVERIFY(!messages.isEmpty());
        QVERIFY(messages.first().second.startsWith("READY=1\n"));
        QCOMPARE(pings(messages), 0);
    }

    // systemctl reload: the connection cap applies at once; a changed port waits for a restart.
    void reloadAppliesTheCapAndKeepsThePorts()
    {
        ServiceFixture f;
        HubService service(f.files.settingsPath());
        QVERIFY(service.start());
        const quint16 pdaPort = service.hub().port(DeviceKind::Pda);
        f.manager.collect(100);
        {
            QSettings s(f.files.settingsPath(), QSettings::IniFormat);
            s.setValue(QStringLiteral("DEVICES/MaxConnections"), 1);
            s.setValue(QStringLiteral("HUB/PdaPort"), 1); // not taken while running
        }
        QVERIFY(service.reload());
        const auto messages = f.manager.collect(300);
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages[0].second, QByteArray("RELOADING=1"));
        QCOMPARE(messages[1].second, QByteArray("READY=1"));
        QCOMPARE(service.hub().port(DeviceKind::Pda), pdaPort);

        auto first = ConnectedClient(pdaPort);
        first->send(QStringLiteral("OUTPS0000^1$"));
        QVERIFY(first->waitForReplies(1));
        auto second = ConnectedClient(pdaPort);
        QVERIFY(second->waitForClosed(5000));
        service.shutdown();
    }
};

QTEST_MAIN(TestHubWatchdog)
#include "test_hub_watchdog.moc"
