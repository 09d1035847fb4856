// A PDA's link test while the ordering app's port is flooded with sign-ups: the PDA on
// 127.0.0.1 sends "OUTPS0000" every 10 ms and times each answer, first alone, then while
// eight connections from 127.0.0.2 sign up back to back (each a new telephone, each a
// salted hash). The sign-up limits are raised so that the hashing load is real. Run once
// with the hashes on the hub's own thread and once on the pool.
//
//   bench_signup_flood [seconds per phase, 5] [threads: -1 sized to the machine, 0 hub thread, or both]

#include "core/code_page.h"
#include "link/hub_thread.h"
#include "support/test_db.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

using namespace velmora;

namespace {

QByteArray exchange(QTcpSocket& s, const QByteArray& request)
{
    s.write(request);
    s.flush();
    QByteArray reply;
    while (!reply.contains('$')) {
        if (!s.waitForReadyRead(30'000))
            return {};
        reply += s.readAll();
    }
    return reply;
}

bool connectFrom(QTcpSocket& s, const char* from, quint16 port)
{
    if (!s.bind(QHostAddress(QString::fromLatin1(from))))
        return false;
    s.connectToHost(QHostAddress::LocalHost, port);
    return s.waitForConnected(5000);
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

// Link tests for `seconds`; their round trips in milliseconds.
std::vector<double> linkTests(quint16 port, int seconds)
{
    std::vector<double> ms;
    QTcpSocket pda;
    if (!connectFrom(pda, "127.0.0.1", port))
        return ms;
    QElapsedTimer phase;
    phase.start();
    while (phase.elapsed() < seconds * 1000) {
        QElapsedTimer t;
        t.start();
        if (exchange(pda, "OUTPS0000|0^1$").isEmpty())
            break;
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        QThread::msleep(10);
    }
    return ms;
}

QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readLine()).section(u' ', 0, 2)
                                       : QStringLiteral("?");
}

void run(const test::TestDatabase& t, int threads, int seconds, int& nextTel)
{
    DeviceHubThread hub;
    DeviceHubThread::Config config;
    config.db = t.config();
    config.ports = {0, 0, 0, 0};
    config.shopTel = QStringLiteral("031-555-0100");
    config.signUps = {.perAddress = 1 << 30, .hubWide = 1 << 30, .maxWaiting = 1 << 30};
    config.slowWorkThreads = threads;
    if (!hub.start(config)) {
        std::printf("the hub did not start\n");
        return;
    }
    const quint16 pdaPort = hub.port(DeviceKind::Pda), appPort = hub.port(DeviceKind::Smpo);
    const std::vector<double> alone = linkTests(pdaPort, seconds);

    std::atomic<bool> stop{false};
    std::atomic<int> signedUp{0};
    std::vector<std::thread> apps;
    const QByteArray name = wireEncoder().encode(QStringLiteral("새가게"));
    const int firstTel = nextTel;
    nextTel += 1'000'000;
    for (int i = 0; i < 8; ++i)
        apps.emplace_back([&, i] {
            QTcpSocket app;
            if (!connectFrom(app, "127.0.0.2", appPort))
                return;
            for (int n = 0; !stop; ++n) {
                const QByteArray tel = QByteArray::number(qint64(firstTel) + i * 100'000 + n);
                QByteArray request("SMPOL0001^010");
                request += tel;
                request += "|pw|";
                request += name;
                request += "|x|x|x|x|x|x$";
                const QByteArray reply = exchange(app, request);
                if (reply.contains("NEW"))
                    ++signedUp;
                else if (reply.isEmpty())
                    return;
            }
        });
    QThread::msleep(500); // the flood is on
    const std::vector<double> flooded = linkTests(pdaPort, seconds);
    stop = true;
    for (std::thread& a : apps)
        a.join();
    hub.stop();

    std::printf("  hashes %s:\n", threads == 0 ? "on the hub's thread" : "on the pool");
    std::printf("    link test alone:          p50 %7.2f ms  p99 %7.2f ms  (%zu tests)\n",
                percentile(alone, 0.5), percentile(alone, 0.99), alone.size());
    std::printf("    link test during the flood: p50 %7.2f ms  p99 %7.2f ms  (%zu tests; %d sign-ups, "
                "%.1f a second)\n",
                percentile(flooded, 0.5), percentile(flooded, 0.99), flooded.size(), int(signedUp),
                signedUp / (seconds + 0.5));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::vector<int> modes{0, -1};
    if (argc > 2)
        modes = {std::atoi(argv[2])};
    test::TestDatabase t;
    std::printf("bench_signup_flood (%s): %d s per phase, %d cores, pool of %d, load average %s\n",
                test::usingPostgres() ? "PostgreSQL" : "SQLite", seconds, QThread::idealThreadCount(),
                DeviceHub::defaultSlowWorkThreads(), qPrintable(loadAverage()));
    int nextTel = 10'000'000;
    for (int threads : modes)
        run(t, threads, seconds, nextTel);
    std::printf("  load average after: %s\n", qPrintable(loadAverage()));
    return 0;
}
