// Staff password guessing against the PDA port: guessers on loopback try passwords three
// per request and open a new connection after every five failures, from one address and
// from 20 (127.0.0.10 ...). Prints the guesses per minute the hub actually checked (every
// other one was refused unchecked), measured over the run, and where the hub has a
// guessing throttle, the rate its schedule allows over a whole day of guessing.
//
// bench_guessing [seconds per run]   (default 15)

#include "board/order_board_listener.h"
#include "core/database.h"
#include "core/station.h"
#include "link/device_hub.h"
#include "link/pda_protocol.h"
#include "orders/order_fixtures.h"
#include "support/scripted_dialogs.h"
#include "support/test_db.h"

#if __has_include("link/login_throttle.h")
#include "link/login_throttle.h"
#define VELMORA_HAS_THROTTLE 1
#endif

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

using namespace velmora;
using namespace velmora::test;

namespace {

class NoBoard : public OrderBoardListener
{
public:
    void MasterRowAdd1(const QString&, qint64) override {}
    void MasterRowAdd2(const QString&, qint64) override {}
    void MasterRowReLoad1(const QString&, qint64) override {}
    void MasterRowReLoad2(const QString&, qint64) override {}
    void MasterRowDelete1(const QString&, qint64) override {}
    void MasterRowDelete2(const QString&, qint64) override {}
};

// Reads until `replies` answers ("$") came or the link went; false when it went.
bool readReplies(QTcpSocket& s, int replies)
{
    QByteArray got;
    while (got.count('$') < replies) {
        if (!s.waitForReadyRead(5000))
            return false;
        got += s.readAll();
    }
    return true;
}

// One guesser: from its address, guess after guess, until the deadline.
void guess(const QHostAddress& from, quint16 port, qint64 deadlineMs, int first, int step,
           std::atomic<qint64>& sent)
{
    QElapsedTimer clock;
    clock.start();
    int next = first;
    while (clock.elapsed() < deadlineMs) {
        QTcpSocket s;
        if (!s.bind(from)) {
            std::fprintf(stderr, "cannot bind %s\n", qPrintable(from.toString()));
            return;
        }
        s.connectToHost(QHostAddress::LocalHost, port);
        if (!s.waitForConnected(5000))
            continue;
        for (int n : {3, 2}) {
            QByteArray request("OUTPS0001|0");
            for (int i = 0; i < n; ++i, next += step)
                request += '^' + QByteArray::number(next % 10000).rightJustified(4, '0');
            request += '$';
            s.write(request);
            s.flush();
            if (!readReplies(s, n))
                break;
            sent += n;
        }
        s.disconnectFromHost();
    }
}

struct Run
{
    qint64 sent = 0;
    double checked = 0;
    double seconds = 0;
};

// The statements one checked wrong login costs the hub (after the first, which may set up
// the digest key).
double statementsPerCheck(Database& db, quint16 port)
{
    auto once = [&](int n) {
        const quint64 before = db.statementCount();
        std::atomic<bool> done{false};
        std::thread t([&] {
            QTcpSocket s;
            s.bind(QHostAddress(QStringLiteral("127.0.0.250")));
            s.connectToHost(QHostAddress::LocalHost, port);
            if (s.waitForConnected(5000)) {
                s.write("OUTPS0001|0^" + QByteArray::number(n) + "$");
                s.flush();
                readReplies(s, 1);
            }
            done = true;
        });
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (done)
                loop.quit();
        });
        poll.start(5);
        loop.exec();
        t.join();
        return double(db.statementCount() - before);
    };
    once(424242);
    return once(434343);
}

Run attack(Database& db, quint16 port, int addresses, int seconds, double perCheck)
{
    std::atomic<qint64> sent{0};
    std::atomic<int> running{addresses};
    const quint64 before = db.statementCount();
    QElapsedTimer wall;
    wall.start();
    std::vector<std::thread> guessers;
    for (int a = 0; a < addresses; ++a)
        guessers.emplace_back([&, a] {
            guess(QHostAddress(QStringLiteral("127.0.0.%1").arg(10 + a)), port, qint64(seconds) * 1000, a,
                  addresses, sent);
            --running;
        });
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (running == 0)
            loop.quit();
    });
    poll.start(10);
    loop.exec();
    for (std::thread& t : guessers)
        t.join();
    Run r;
    r.sent = sent;
    r.seconds = double(wall.elapsed()) / 1000.0;
    r.checked = double(db.statementCount() - before) / perCheck;
    return r;
}

#ifdef VELMORA_HAS_THROTTLE
// The throttle's own schedule over a day: guessers that try again the moment they may.
double simulatedPerMinute(int addresses, qint64 spanMs)
{
    qint64 now = 0;
    LoginThrottle throttle(LoginThrottle::Policy{}, [&now] { return now; });
    qint64 checked = 0;
    for (now = 0; now < spanMs; now += 1000)
        for (int a = 0; a < addresses; ++a) {
            const QHostAddress from(QStringLiteral("127.0.0.%1").arg(10 + a));
            // Each guesser sends about ten guesses a second; only the checked ones count.
            for (int i = 0; i < 10 && throttle.verdict(from) == LoginThrottle::Verdict::Check; ++i) {
                ++checked;
                throttle.failed(from);
            }
        }
    return double(checked) / (double(spanMs) / 60000.0);
}
#endif

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
    TestDatabase t;
    Database& db = t.db();
    // Five staff whose passwords lie outside the guessed range: every guess is wrong.
    for (int i = 1; i <= 5; ++i)
        addStaff(db, i, QStringLiteral("직원%1").arg(i), QStringLiteral("pw-not-guessed-%1").arg(i),
                 QStringLiteral("010-0000-000%1").arg(i));
    ScriptedDialogs dialogs;
    Station station(db, dialogs);
    NoBoard board;
    DeviceHub hub(station, board);
    hub.setProtocol(DeviceHub::Kind::Pda, std::make_unique<PdaProtocol>());
    if (!hub.listen({0, 0, 0, 0})) {
        std::fprintf(stderr, "cannot listen: %s\n", qPrintable(hub.errorString()));
        return 1;
    }
    const quint16 port = hub.port(DeviceHub::Kind::Pda);
    const double perCheck = statementsPerCheck(db, port);
    std::printf("PDA port, %s; %.0f statements per checked login; %d s per run\n",
                qPrintable(db.config().driver), perCheck, seconds);
    for (int addresses : {1, 20}) {
#ifdef VELMORA_HAS_THROTTLE
        hub.server(DeviceHub::Kind::Pda).setLoginThrottle(std::make_unique<LoginThrottle>()); // a clean start
#endif
        const Run r = attack(db, port, addresses, seconds, perCheck);
        const double perMinute = r.checked * 60.0 / r.seconds;
        std::printf("%2d address%s: %lld guesses sent, %.0f checked in %.1f s: %.0f guesses/min checked; "
                    "10,000 guesses at that rate: %.1f min\n",
                    addresses, addresses == 1 ? "  " : "es", static_cast<long long>(r.sent), r.checked,
                    r.seconds, perMinute, perMinute > 0 ? 10000.0 / perMinute : 0.0);
#ifdef VELMORA_HAS_THROTTLE
        const double day = simulatedPerMinute(addresses, 86'400'000);
        std::printf(
            "    over a day by the throttle's schedule: %.3f guesses/min; 10,000 guesses take %.1f days\n",
            day, day > 0 ? 10000.0 / day / 1440.0 : 0.0);
#endif
    }
    return 0;
}
