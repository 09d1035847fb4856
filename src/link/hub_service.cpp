/*
 * Runs the device hub as a background service: start() builds settings, database, station and
 * printers in that order, then starts the hub thread and reports ready to the service manager.
 * Device traffic is handled on the hub thread, reached through runOnHub(), while prints come back
 * here as a signal and are answered by ticket. m_started and m_stopped make the life cycle
 * one-way: an object starts once, and after a failure or shutdown it neither starts nor reloads
 * again. shutdown() takes things down in an order that still lets logout rows and goodbyes go out.
 */
#include "link/hub_service.h"

#include "core/code_page.h"
#include "core/database.h"
#include "core/db_notifications.h"
#include "core/log_line.h"
#include "core/schema.h"
#include "core/startup.h"
#include "core/station.h"
#include "core/workstation.h"
#include "link/service_manager.h"
#include "printing/bill_print.h"
#include "printing/printer_setup.h"
#include "printing/receipt_output.h"

#include <QFileInfo>

namespace velmora {

namespace {

const QString kProgram = QStringLiteral("velmora-hub: ");

} // namespace

// Turns a message box into a warning in the log and returns 0 at once, so no caller waits for a
// click.
int HubService::LoggedDialogs::ShowMessageDialog(const QString& caption, int, const QString& text)
{
    LogLine(kProgram + caption + QStringLiteral(": ") + text, LogLevel::Warning);
    return 0;
}

HubService::HubService(QString settingsPath, QObject* parent)
    : QObject(parent), m_settingsPath(std::move(settingsPath))
{
    // With the default connection type, a signal emitted on another thread is queued and print()
    // runs on the thread this object lives in.
    connect(&m_hub, &DeviceHubThread::printRequested, this, &HubService::print);
}

// After an explicit shutdown() or a failed start this does nothing more, because m_stopped is
// already set.
HubService::~HubService()
{
    shutdown();
}

// Returns false so that start() can end with "return fail(...)". Setting m_stopped makes a later
// shutdown() return early, so the hub and the notifications are stopped here.
bool HubService::fail(const QString& reason)
{
    LogLine(kProgram + reason, LogLevel::Error);
    NotifyServiceManager(QStringLiteral("STATUS=") + reason);
    m_hub.stop();
    m_notifications.reset();
    m_stopped = true;
    return false;
}

bool HubService::start()
{
    if (m_started || m_stopped)
        return false;
    // Set before the work begins, so a start that fails halfway cannot be tried again on the same
    // object.
    m_started = true;
    if (!readLocalSettings(m_settingsPath, m_settings))
        return fail(QStringLiteral("cannot read the settings file %1").arg(m_settingsPath));
    // Must come before the casts to quint16 below, where -1 would silently become port 65535. Zero
    // passes; a listener takes it as any free port.
    for (size_t i = 0; i < m_settings.hub.ports.size(); ++i)
        if (m_settings.hub.ports[i] < 0)
            return fail(
                QStringLiteral("[HUB] %1 is no port number").arg(QLatin1String(HubSettings::kPortKeys[i])));
    if (m_settings.usesServer() && m_settings.serverAddress.trimmed().isEmpty())
        return fail(QStringLiteral("no database server in the settings file ([SERVER_IP] IP)"));
    if (m_settings.db.staffKey.isEmpty())
        LogLine(kProgram +
                QStringLiteral("no staff password key file %1: no staff member can log in on a PDA or "
                               "phone until it is copied from another station of the centre")
                    .arg(m_settings.db.staffKeyPath));

    m_db = std::make_unique<Database>(m_settings.db);
    // Opening a missing SQLite file normally creates an empty one, so a mistyped path would look
    // like a new database without this check.
    if (m_db->dialect() == Dialect::SQLite && !QFileInfo::exists(m_settings.db.path))
        return fail(QStringLiteral("no database file %1 ([DATABASE] Path)").arg(m_settings.db.path));
    QString error;
    if (!m_db->open(&error))
        return fail(QStringLiteral("cannot connect to the database: ") + error);

    // The name in the settings wins; the computer's own id is used when none is set.
    QString workstation = m_settings.hub.workstation;
    if (workstation.isEmpty())
        workstation = WorkstationId();
    if (workstation.isNull())
        workstation = QStringLiteral(""); // rows keyed '' (a null text would bind as NULL)
    const DefaultRowsResult defaults = CreateDefaultRows(*m_db, workstation);
    if (!defaults.ok)
        return fail(QStringLiteral("the default rows could not be made (%1)").arg(defaults.failedStep));

    m_station = std::make_unique<Station>(*m_db, m_dialogs);
    m_station->StationMode = QStringLiteral("S");
    m_station->WorkstationId = workstation;
    m_printers = std::make_unique<StationPrinters>(readPrinterRoutes(m_settingsPath));
    m_station->printers = m_printers.get();
    PrinterSetupLoad(*m_station);
    if (LoadShopIdentity(*m_station) == ShopIdentity::Missing)
        return fail(QStringLiteral("the shop row is missing (velmora-admin shop --name ... --tel ...)"));
    // Checked before any port opens, so no device connects to a hub that cannot encode its
    // replies. Passing it is what allows codePageReady to be set to true below.
    if (!WireCodePageAvailable())
        return fail(
            QStringLiteral("the code page converter \"%1\" is missing (Qt with ICU): no device can be "
                           "answered")
                .arg(QLatin1String(kWireCodePage)));

    DeviceHubThread::Config config;
    // The hub thread gets the connection settings, not m_db itself; work run there receives a
    // Database as a parameter.
    config.db = m_db->config();
    const auto& ports = m_settings.hub.ports;
    config.ports = {quint16(ports[0]), quint16(ports[1]), quint16(ports[2]), quint16(ports[3])};
    config.maxConnections = m_settings.deviceMaxConnections;
    config.maxPerAddress = m_settings.deviceMaxPerAddress;
    // The setting is in seconds and the hub counts milliseconds: 60 becomes 60000.
    config.idleTimeoutMs = m_settings.deviceIdleTimeoutS * 1000;
    config.signUps.perAddress = m_settings.signUpsPerAddress;
    config.signUps.hubWide = m_settings.signUpsPerHour;
    config.signUps.maxWaiting = m_settings.waitingSignUps;
    config.shopTel = m_station->ShopTel;
    config.workstationId = workstation;
    config.codePageReady = true;
    // A hung device thread stops the pings and systemd restarts the hub (WatchdogSec).
    config.heartbeatMs = WatchdogPingInterval();
    config.heartbeat = [] { NotifyServiceManager(QStringLiteral("WATCHDOG=1")); };
    if (!m_hub.start(config)) {
        QString busy;
        for (const quint16 port : m_hub.failedPorts())
            busy += (busy.isEmpty() ? QString() : QStringLiteral(", ")) + QString::number(port);
        // Line breaks in the error become "; " because fail() also sends the text as STATUS=, and
        // a line break there would begin a new assignment.
        return fail(
            QStringLiteral("cannot listen on port %1 (%2): another hub or program is listening there; "
                           "nothing is served")
                .arg(busy, QString(m_hub.errorString()).replace(u'\n', QStringLiteral("; "))));
    }
    watchConnections();

    if (m_db->dialect() == Dialect::PostgreSQL) {
        // A station stored texts for the picking system; after a reconnect some may wait
        // that no notification announced.
        m_notifications = std::make_unique<DbNotifications>(*m_db);
        // Both signals are connected before listen(), so nothing that arrives once listening
        // begins goes unhandled.
        connect(m_notifications.get(), &DbNotifications::notified, this,
                [this] { m_hub.sendStoredPickingTexts(); });
        connect(m_notifications.get(), &DbNotifications::reconnected, this,
                [this] { m_hub.sendStoredPickingTexts(); });
        m_notifications->listen(QString::fromLatin1(kPickingChannel));
    } else {
        LogLine(kProgram + QStringLiteral("on SQLite the office windows see device orders only on Refresh; a "
                                          "single PC runs the office program in server mode instead"));
    }
    // Asks the hub for the ports it really holds, so a configured 0 shows up as the port that was
    // assigned.
    const QString listening = QStringLiteral("listening: pda=%1 picking=%2 phone=%3 app=%4")
                                  .arg(m_hub.port(DeviceKind::Pda))
                                  .arg(m_hub.port(DeviceKind::Picking))
                                  .arg(m_hub.port(DeviceKind::Smp))
                                  .arg(m_hub.port(DeviceKind::Smpo));
    LogLine(kProgram + listening +
            QStringLiteral(" (workstation %1, receipt printer %2 %3)")
                .arg(workstation.isEmpty() ? QStringLiteral("-") : workstation, m_station->BillPort,
                     m_station->BillOutput));
    m_workstation = workstation;
    // Sent last, once the ports are open and the station is loaded, since systemd may start
    // dependent units on READY=1.
    NotifyServiceManager(QStringLiteral("READY=1\nSTATUS=") + listening);
    return true;
}

// Returns whether the settings file could be read. Changes that need a restart are logged as a
// warning and do not make it return false.
bool HubService::reload()
{
    if (!m_started || m_stopped)
        return false;
    NotifyServiceManager(QStringLiteral("RELOADING=1"));
    // Read into a separate object, so a failed read leaves the running settings untouched.
    LocalSettings next;
    const bool read = readLocalSettings(m_settingsPath, next);
    if (!read) {
        LogLine(kProgram +
                    QStringLiteral("reload: cannot read the settings file %1; the running settings stay")
                        .arg(m_settingsPath),
                LogLevel::Error);
    } else {
        // What the running hub is built on: a change waits for the next start.
        QStringList restart;
        // m_settings keeps the values the hub was started with, so an unapplied change is reported
        // again at each reload until the restart.
        const DbConfig& a = m_settings.db;
        const DbConfig& b = next.db;
        if (a.driver != b.driver || a.path != b.path || a.name != b.name || a.user != b.user ||
            a.host != b.host || a.password != b.password || a.port != b.port || a.ports != b.ports ||
            a.schema != b.schema || m_settings.serverAddress != next.serverAddress)
            restart << QStringLiteral("[DATABASE]/[SERVER_IP]");
        if (m_settings.hub.ports != next.hub.ports)
            restart << QStringLiteral("[HUB] ports");
        if (m_settings.hub.workstation != next.hub.workstation)
            restart << QStringLiteral("[HUB] Workstation");
        if (!restart.isEmpty())
            LogLine(kProgram + QStringLiteral("reload: %1 changed; this takes a restart (systemctl restart "
                                              "velmora-hub), the running values stay")
                                   .arg(restart.join(QStringLiteral(", "))),
                    LogLevel::Warning);

        m_settings.deviceMaxConnections = next.deviceMaxConnections;
        const int cap = next.deviceMaxConnections;
        // The servers belong to the hub thread, so the cap is copied into the lambda and set
        // there. The setter just stores it, with 1 as the minimum: connections already open stay
        // open when the cap is lowered.
        m_hub.runOnHub([cap](DeviceHub& hub, Database&) {
            for (DeviceKind kind : {DeviceKind::Pda, DeviceKind::Picking, DeviceKind::Smp, DeviceKind::Smpo})
                hub.server(kind).setMaxConnections(cap);
        });
        // The routes are replaced inside the existing object, because m_station->printers points
        // to it. The printer setup is then loaded again for the new routes.
        m_printers->setRoutes(readPrinterRoutes(m_settingsPath));
        PrinterSetupLoad(*m_station);
        LogLine(kProgram +
                QStringLiteral("reload: settings read again (workstation %1, receipt printer %2 %3, "
                               "MaxConnections=%4)")
                    .arg(m_workstation.isEmpty() ? QStringLiteral("-") : m_workstation, m_station->BillPort,
                         m_station->BillOutput)
                    .arg(cap));
    }
    // Sent after a failed read too: systemd regards the service as reloading until READY=1 follows
    // RELOADING=1.
    NotifyServiceManager(QStringLiteral("READY=1"));
    return read;
}

// Needs a running hub, so start() calls it after m_hub.start(). Call it once: a second call would
// connect the lambdas again and log each event twice.
void HubService::watchConnections()
{
    m_hub.runOnHub([](DeviceHub& hub, Database&) {
        for (DeviceKind kind : {DeviceKind::Pda, DeviceKind::Picking, DeviceKind::Smp, DeviceKind::Smpo}) {
            DeviceServer& server = hub.server(kind);
            // Captured by value below, because this local is gone by the time the signals fire.
            // Using the server as context object runs the lambdas on its thread and disconnects
            // them when it is destroyed.
            const QString name =
                DeviceKindName(kind) + QStringLiteral(" port ") + QString::number(server.port());
            // On the hub thread, in the order the hub sees them.
            QObject::connect(&server, &DeviceServer::connectionOpened, &server, [name](const QString& peer) {
                LogLine(kProgram + QStringLiteral("connection from %1 on the %2").arg(peer, name));
            });
            QObject::connect(&server, &DeviceServer::connectionClosed, &server, [name](const QString& peer) {
                LogLine(kProgram + QStringLiteral("connection from %1 on the %2 closed").arg(peer, name));
            });
            QObject::connect(
                &server, &DeviceServer::loggedIn, &server,
                [name](const QString& peer, const QString& identity) {
                    LogLine(kProgram +
                            QStringLiteral("login of %1 from %2 on the %3").arg(identity, peer, name));
                });
        }
    });
}

void HubService::print(quint64 ticket, const QString& regdate, const QString& saleNo, int recordState,
                       int direction)
{
    // Once stopped, m_stopped short-circuits the call, so a print request still queued does not
    // touch the closed database.
    const bool printed = !m_stopped && PrintForDevice(*m_station, regdate, saleNo, recordState, direction);
    LogLine(kProgram + QStringLiteral("print of order %1/%2 for a phone: %3")
                           .arg(regdate.trimmed(), saleNo.trimmed(),
                                printed ? QStringLiteral("printed") : QStringLiteral("not printed")));
    // Reports back in either case, with the ticket unchanged, so a request that was not printed
    // also gets its answer.
    m_hub.printFinished(ticket, printed);
}

void HubService::shutdown()
{
    // A service that was never started is marked stopped here, which makes a later start() refuse.
    if (m_stopped || !m_started) {
        m_stopped = true;
        return;
    }
    m_stopped = true;
    NotifyServiceManager(QStringLiteral("STOPPING=1"));
    // Goes first because its signals call into m_hub and it was built on m_db; both are shut down
    // below.
    m_notifications.reset();
    // Listeners close first and nothing a device sends from here on is handled; this returns
    // once the request running on the hub has ended.
    m_hub.stopServing();
    // Runs after stopServing(), so no new login can join the list while rows are written, and
    // before stop(), while the hub thread can still do the work.
    m_hub.runOnHub([](DeviceHub& hub, Database&) { hub.writeLogouts(); });
    // Needs the connections that stopServing() left open, so it must come before stop().
    m_hub.sendGoodbyes();
    m_hub.stop();
    if (m_printers)
        m_printers->billprint1().close();
    // Closed after the hub and the printer, as m_station works on this database.
    if (m_db)
        m_db->close();
    LogLine(kProgram + QStringLiteral("stopped; the devices were told goodbye"));
}

} // namespace velmora
