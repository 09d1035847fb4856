// velmora-hub --config FILE: the device hub of a centre on a server of its own, without any
// window (the office PCs all run in client mode). Logs to standard error (the journal under
// systemd, which it tells when it is ready and pings from the device thread); SIGTERM or
// SIGINT ends it with the devices' goodbyes, SIGHUP reads the settings file again. Exit
// status 1 when it cannot serve (settings, database, a device port held by another program).

#include "core/guarded_events.h"
#include "core/log_line.h"
#include "core/settings_file.h"
#include "core/termination_signals.h"
#include "link/hub_service.h"

#include <QCommandLineParser>
#include <QCoreApplication>

using namespace velmora;

int main(int argc, char** argv)
{
    // A failing event handler is logged and the devices go on being served.
    GuardedEvents<QCoreApplication> app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmora-hub"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION));
    // Qt's own warnings carry the time like the hub's lines, or their priority in the journal.
    qSetMessagePattern(LogToJournal() ? QStringLiteral("%{if-debug}<7>%{endif}%{if-info}<6>%{endif}"
                                                       "%{if-warning}<4>%{endif}%{if-critical}<3>%{endif}"
                                                       "%{if-fatal}<2>%{endif}%{message}")
                                      : QStringLiteral("%{time yyyy-MM-dd hh:mm:ss.zzz} %{message}"));

    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral(
        "Velmora 장치 허브: PDA(5201), 피킹 시스템(5301), 피킹 스마트폰(5401), 주문 앱(5501)을 "
        "창 없이 서비스합니다."));
    cli.addHelpOption();
    cli.addVersionOption();
    cli.addOption({QStringLiteral("config"),
                   QStringLiteral("설정 파일 (기본: %1)").arg(defaultSettingsPath()),
                   QStringLiteral("FILE")});
    cli.process(app);

    // Installed before the start: a signal during it ends the hub once it can say goodbye.
    TerminationSignals termination;
    termination.catchHangup();
    HubService service(settingsPathFromArguments(QCoreApplication::arguments()));
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &service,
                     [&service](int signal) {
                         LogLine(QStringLiteral("velmora-hub: signal %1 received, stopping").arg(signal));
                         service.shutdown();
                         QCoreApplication::quit();
                     });
    // systemctl reload: what can change while the devices are served is read again.
    QObject::connect(&termination, &TerminationSignals::reloadRequested, &service, [&service] {
        LogLine(QStringLiteral("velmora-hub: SIGHUP received, reading the settings file again"));
        service.reload();
    });
    if (!service.start())
        return 1;
    const int rc = QCoreApplication::exec();
    service.shutdown();
    return rc;
}
