#pragma once
// velmora-hub: the device hub of the office program's server mode without any window, for
// a server PC. What the server station's windows do for the hub is done here by the same
// routines: the phones' receipt printing (PrintForDevice with this server's printer
// settings), and the picking system hears what the client stations stored for it (woken by
// the database's notifications). Every connection, login, failed request and print is one
// line on standard error.

#include "core/message_dialogs.h"
#include "core/settings_file.h"
#include "link/hub_thread.h"

#include <QObject>
#include <memory>

namespace velmora {

class Database;
class DbNotifications;
class StationPrinters;
struct Station;

class HubService : public QObject
{
    Q_OBJECT
public:
    explicit HubService(QString settingsPath, QObject* parent = nullptr);
    ~HubService() override;

    // Reads the settings file, connects to the database, makes this server's default rows,
    // loads its printer settings and opens the four device ports. False, with the reason
    // logged and nothing left listening, when the hub cannot serve them all.
    bool start();
    // Stops serving (nothing a device sends is handled any more), writes the logout row of
    // every logged-in PDA and phone, says goodbye to the devices and closes; once.
    void shutdown();
    // Reads the settings file again (SIGHUP, systemctl reload) and applies what can change
    // while devices are served: the printer routes, this server's printer settings rows and
    // the connection cap. A changed database, port or workstation is logged as needing a
    // restart and the running values stay. False when the file cannot be read.
    bool reload();

    DeviceHubThread& hub() { return m_hub; }

private:
    bool fail(const QString& reason);
    void watchConnections();
    void print(quint64 ticket, const QString& regdate, const QString& saleNo, int recordState, int direction);

    // A request never waits for a person: what would be shown is logged.
    class LoggedDialogs : public MessageDialogs
    {
    public:
        int ShowMessageDialog(const QString& caption, int type, const QString& text) override;
    };

    QString m_settingsPath;
    LocalSettings m_settings;
    QString m_workstation; // whose printer settings rows are loaded
    LoggedDialogs m_dialogs;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<StationPrinters> m_printers;
    std::unique_ptr<Station> m_station;
    std::unique_ptr<DbNotifications> m_notifications;
    DeviceHubThread m_hub;
    bool m_started = false;
    bool m_stopped = false;
};

} // namespace velmora
