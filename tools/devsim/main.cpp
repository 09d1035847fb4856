// Stand-in for the warehouse devices: scripted sessions and a load mode that prints
// throughput and latency.

#include "picking_phone.h"
#include "sim_device.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace velmora::devsim;

namespace {

// Turns the command line into one of two kinds of run on a single Qt event loop: one device that
// prints its traffic, or a fleet that runs against a time limit and ends in a summary. Options are
// checked first, and a bad one ends the program before a connection is started. The settings then
// go into a scripted-device config and a picking-phone config, and --pick chooses which kind is
// built. Devices report into one shared LoadStats, and their finished signals are what end the
// event loop. The exit code is 2 for bad usage, 1 when errors were counted and 0 otherwise.
constexpr int kMaxDevices = 500;
// Bounds both --duration and --listen. At 600 seconds the later conversion to milliseconds gives
// 600000, well inside an int.
constexpr int kMaxSeconds = 600;
constexpr qint64 kMaxRequests = 10'000'000;

// Returns 0 for an unknown or empty role. main reads 0 as "no port chosen", so a new role needs an
// entry here or an explicit --port.
quint16 rolePort(const QString& role)
{
    if (role == u"pda")
        return 5201;
    if (role == u"picking")
        return 5301;
    if (role == u"phone")
        return 5401;
    if (role == u"app")
        return 5501;
    return 0;
}

// Returns the usage exit code so that main can report and leave in one statement. 2 stays distinct
// from the 1 that a run with errors returns.
int fail(const QString& text)
{
    QTextStream(stderr) << "velmora-devsim: " << text << Qt::endl;
    return 2;
}

// Latencies are kept in microseconds and shown in milliseconds with two decimals, so 1234 becomes
// "1.23".
QString ms(qint64 micros)
{
    return QString::number(double(micros) / 1000.0, 'f', 2);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmora-devsim"));

    QCommandLineParser cli;
    cli.setApplicationDescription(
        QStringLiteral("창고 장치(PDA, 주문 앱, 피킹 스마트폰, 피킹 시스템)를 흉내 냅니다.\n"
                       "스크립트: 한 줄에 요청 하나(끝에 \"$\"가 없으면 붙임), \"#\" 주석, \"!sleep 밀리초\" "
                       "또는 \"!sleep 최소-최대\"."));
    cli.addHelpOption();
    const QCommandLineOption host({QStringLiteral("host")}, QStringLiteral("서버 주소 (기본 127.0.0.1)"),
                                  QStringLiteral("H"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption role({QStringLiteral("role")},
                                  QStringLiteral("pda (5201), app (5501), phone (5401), picking (5301)"),
                                  QStringLiteral("ROLE"));
    const QCommandLineOption port({QStringLiteral("port")}, QStringLiteral("포트 (역할의 포트 대신)"),
                                  QStringLiteral("P"));
    const QCommandLineOption script({QStringLiteral("script")}, QStringLiteral("요청 스크립트 파일 (UTF-8)"),
                                    QStringLiteral("FILE"));
    const QCommandLineOption send({QStringLiteral("send")}, QStringLiteral("보낼 요청 (여러 번 가능)"),
                                  QStringLiteral("TEXT"));
    const QCommandLineOption timeout({QStringLiteral("timeout")},
                                     QStringLiteral("응답 대기 밀리초 (기본 5000)"), QStringLiteral("MS"),
                                     QStringLiteral("5000"));
    const QCommandLineOption load({QStringLiteral("load")},
                                  QStringLiteral("부하 모드: 동시 장치 수 (최대 %1)").arg(kMaxDevices),
                                  QStringLiteral("N"));
    const QCommandLineOption requests({QStringLiteral("requests")},
                                      QStringLiteral("부하 모드: 장치마다 보낼 요청 수 (기본: 시간 끝까지)"),
                                      QStringLiteral("R"));
    const QCommandLineOption duration(
        {QStringLiteral("duration")},
        QStringLiteral("부하 모드: 최대 초 (기본 10, 최대 %1)").arg(kMaxSeconds), QStringLiteral("S"),
        QStringLiteral("10"));
    const QCommandLineOption pick(
        {QStringLiteral("pick")},
        QStringLiteral("피킹폰: 이 직원 비밀번호로 로그인해 피킹 중인 주문을 스스로 "
                       "피킹 (SMPL0004, SMPL0002, 품목마다 SMPL0003, SMPL0010)"),
        QStringLiteral("PASSWORD"));
    const QCommandLineOption zone({QStringLiteral("zone")},
                                  QStringLiteral("피킹폰: 랙 열 범위 (기본 0-9999)"),
                                  QStringLiteral("FROM-TO"), QStringLiteral("0-9999"));
    const QCommandLineOption listen({QStringLiteral("listen")},
                                    QStringLiteral("스크립트 뒤에 받은 메시지를 이 초 동안 더 출력 (피킹 "
                                                   "시스템: 모든 STS)"),
                                    QStringLiteral("S"), QStringLiteral("0"));
    const QCommandLineOption record(
        {QStringLiteral("record")},
        QStringLiteral("부하 모드: 요청마다 한 줄을 이 파일에 기록 (보낸 시각 ms, 장치, 스크립트 위치, "
                       "지연 us, OK|NO|TIMEOUT|UNKNOWN|ERROR|STOPPED)"),
        QStringLiteral("FILE"));
    cli.addOptions(
        {host, role, port, script, send, timeout, load, requests, duration, pick, zone, listen, record});
    // Exits the process itself for --help or an unknown option, so the code below runs only with a
    // parsed command line.
    cli.process(app);

    quint16 portNumber = rolePort(cli.value(role));
    // An explicit port wins over the role's port and also makes --role optional. The role still
    // matters beyond the port, because it decides further down whether requests wait for replies.
    if (cli.isSet(port)) {
        bool ok = false;
        const uint p = cli.value(port).toUInt(&ok);
        // The range is checked on the wide value before narrowing: 70000 cast straight to quint16
        // would quietly become 4464.
        if (!ok || p == 0 || p > 65535)
            return fail(QStringLiteral("잘못된 포트: ") + cli.value(port));
        portNumber = quint16(p);
    }
    if (portNumber == 0)
        return fail(QStringLiteral("--role pda|app|phone|picking 또는 --port 가 필요합니다"));

    QList<Step> steps;
    if (cli.isSet(script)) {
        QFile file(cli.value(script));
        if (!file.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("스크립트를 열 수 없습니다: ") + cli.value(script));
        QString error;
        if (!parseScript(QString::fromUtf8(file.readAll()), &steps, &error))
            return fail(error);
    }
    // Each --send text goes through the same parser as a script file and into the same list, after
    // the script has been read.
    for (const QString& text : cli.values(send)) {
        QString error;
        if (!parseScript(text, &steps, &error))
            return fail(error);
    }
    bool ok = false;
    const int listenSeconds = cli.value(listen).toInt(&ok);
    if (!ok || listenSeconds < 0 || listenSeconds > kMaxSeconds)
        return fail(QStringLiteral("--listen 은 0에서 %1 초 사이").arg(kMaxSeconds));
    const bool picker = cli.isSet(pick);
    // A script holding only pauses counts as nothing to send, unless --listen gives the run a
    // reason to stay connected. With --pick the phone produces its own requests, so an empty list
    // is expected.
    if (!picker && listenSeconds == 0 &&
        std::none_of(steps.begin(), steps.end(), [](const Step& s) { return s.kind == Step::Send; }))
        return fail(QStringLiteral("보낼 요청이 없습니다 (--script 또는 --send)"));
    if (picker && !steps.isEmpty())
        return fail(QStringLiteral("--pick 은 스크립트 없이 씁니다"));

    SimDevice::Config config;
    config.host = cli.value(host);
    config.port = portNumber;
    config.replyTimeoutMs = std::clamp(cli.value(timeout).toInt(), 1, 600000);
    // The picking system answers only its link test: its requests do not wait, and what
    // the program sends it arrives whenever the staff act.
    config.awaitReplies = cli.value(role) != u"picking";
    config.listenMs = listenSeconds * 1000;

    PickingPhone::Config phone;
    phone.host = config.host;
    phone.port = portNumber;
    phone.password = cli.value(pick);
    phone.replyTimeoutMs = config.replyTimeoutMs;
    {
        // Both flags start false and are set only when the split gives exactly two parts. "10-20"
        // passes, while "15" and "-5-10" (three parts, the first empty) are refused. The check
        // also runs without --pick, where the default "0-9999" satisfies it.
        const QStringList range = cli.value(zone).split(u'-');
        bool fromOk = false, toOk = false;
        if (range.size() == 2) {
            phone.zoneFrom = range[0].toLongLong(&fromOk);
            phone.zoneTo = range[1].toLongLong(&toOk);
        }
        if (!fromOk || !toOk)
            return fail(QStringLiteral("--zone 은 FROM-TO (예: 0-9999)"));
    }

    // Declared ahead of the devices because they keep reporting through a pointer to it; locals
    // are destroyed in reverse order, so it outlives them.
    LoadStats stats;
    QTextStream out(stdout);

    if (!cli.isSet(load) && picker) {
        PickingPhone device(phone, &stats);
        device.print = [&out](const QString& line) { out << line << Qt::endl; };
        // Queued so that quit runs from inside the event loop. A direct call made during start(),
        // before exec(), would have no effect and the program would hang.
        QObject::connect(&device, &PickingPhone::finished, &app, &QCoreApplication::quit,
                         Qt::QueuedConnection);
        device.start();
        app.exec();
        return stats.errors > 0 ? 1 : 0;
    }
    if (!cli.isSet(load)) {
        SimDevice device(config, steps, &stats);
        device.print = [&out](const QString& line) { out << line << Qt::endl; };
        QObject::connect(&device, &SimDevice::finished, &app, &QCoreApplication::quit, Qt::QueuedConnection);
        device.start();
        app.exec();
        return stats.errors > 0 ? 1 : 0;
    }

    const int devices = cli.value(load).toInt(&ok);
    if (!ok || devices < 1 || devices > kMaxDevices)
        return fail(QStringLiteral("--load 는 1에서 %1 사이").arg(kMaxDevices));
    const int seconds = cli.value(duration).toInt(&ok);
    if (!ok || seconds < 1 || seconds > kMaxSeconds)
        return fail(QStringLiteral("--duration 은 1에서 %1 초 사이").arg(kMaxSeconds));
    // Reached only in load mode, since the single-device branches have returned; a single scripted
    // device keeps the config's own loop setting.
    config.loop = true;
    if (cli.isSet(requests)) {
        config.maxRequests = cli.value(requests).toLongLong(&ok);
        if (!ok || config.maxRequests < 1 || config.maxRequests > kMaxRequests)
            return fail(QStringLiteral("--requests 는 1에서 %1 사이").arg(kMaxRequests));
    }

    // The file is declared before the stream, and both before the fleet, so on exit the devices go
    // first, then the stream, then the file it writes to.
    QFile recordFile;
    QTextStream recordStream;
    if (cli.isSet(record)) {
        recordFile.setFileName(cli.value(record));
        if (!recordFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return fail(QStringLiteral("기록 파일을 열 수 없습니다: ") + cli.value(record));
        recordStream.setDevice(&recordFile);
        stats.record = &recordStream;
    }

    // Copied after --requests has been parsed, so one limit applies to both kinds of device.
    // Without the option, the scripted config's default carries over.
    phone.maxRequests = config.maxRequests;
    phone.waitForOrders = true;
    std::vector<std::unique_ptr<SimDevice>> fleet;
    std::vector<std::unique_ptr<PickingPhone>> phones;
    int running = devices;
    QElapsedTimer clock;
    // Counts down from the full fleet size and quits at zero, which relies on one finished signal
    // per device. The zero timer defers quit into the event loop, in case the last device finishes
    // before exec() is entered.
    auto oneFinished = [&] {
        if (--running == 0)
            QTimer::singleShot(0, &app, &QCoreApplication::quit);
    };
    // All devices are built and connected before any is started, so no finished signal can be
    // missed. The index is set on the shared config just before each construction to tell the
    // devices apart.
    for (int i = 0; i < devices; ++i) {
        if (picker) {
            phone.index = i;
            phones.push_back(std::make_unique<PickingPhone>(phone, &stats));
            QObject::connect(phones.back().get(), &PickingPhone::finished, &app, oneFinished);
        } else {
            config.index = i;
            fleet.push_back(std::make_unique<SimDevice>(config, steps, &stats));
            QObject::connect(fleet.back().get(), &SimDevice::finished, &app, oneFinished);
        }
    }
    clock.start();
    // Reaching the time limit does not quit directly: it asks the devices to stop, and the loop
    // ends once their finished signals have brought the count to zero. One of the two lists is
    // always empty, so looping over both is harmless.
    QTimer::singleShot(seconds * 1000, Qt::PreciseTimer, &app, [&] {
        for (auto& d : fleet)
            d->stop();
        for (auto& p : phones)
            p->stop();
    });
    for (auto& d : fleet)
        d->start();
    for (auto& p : phones)
        p->start();
    app.exec();
    // Measured after the loop ends, so it includes the time devices take to wind down and can
    // exceed --duration.
    const double elapsed = double(clock.nsecsElapsed()) / 1e9;
    if (stats.record)
        recordStream.flush();

    out << QStringLiteral("장치 %1대, %2 초").arg(devices).arg(elapsed, 0, 'f', 2) << Qt::endl;
    // The rate counts answers, not requests sent: 5000 answers in 10 seconds print as 500.0,
    // however many requests were still open.
    out << QStringLiteral("요청 %1, 응답 %2, 요청/초 %3")
               .arg(stats.sent)
               .arg(stats.answered)
               .arg(elapsed > 0 ? double(stats.answered) / elapsed : 0.0, 0, 'f', 1)
        << Qt::endl;
    out << QStringLiteral("지연(ms) p50 %1 p95 %2 p99 %3 최대 %4")
               .arg(ms(stats.latency.percentile(50)), ms(stats.latency.percentile(95)),
                    ms(stats.latency.percentile(99)), ms(stats.latency.max()))
        << Qt::endl;
    out << QStringLiteral("NO 응답 %1, 오류 %2, 시간초과 %3, 결과 모름 %4")
               .arg(stats.noReplies)
               .arg(stats.errors)
               .arg(stats.timeouts)
               .arg(stats.unknown)
        << Qt::endl;
    return stats.errors > 0 ? 1 : 0;
}
