#pragma once
// The device hub on a thread of its own, with a database connection of its own: devices
// never wait for an office window and the windows never wait for devices. The hub and the
// office are two connections of one program, kept apart by the same locks that keep two
// workstations apart. What a device changes that a window shows (order board rows, the
// picking status board, the phones' connection list, a print) reaches the user-interface
// thread through queued signals; the windows call the hub only to start, stop and
// configure it and to say that texts for the picking system were stored. It keeps the
// phones' list in the database for every station, emptied when it starts and stops.

#include "board/order_board_listener.h"
#include "core/database.h"
#include "link/device_hub.h"
#include "link/sign_up_limits.h"

#include <QList>
#include <QObject>
#include <QThread>
#include <array>
#include <functional>
#include <memory>

namespace velmora {

class GridModel;

class DeviceHubThread : public QObject
{
    Q_OBJECT
public:
    struct Config
    {
        DbConfig db; // the hub opens its own connection with it
        DeviceHub::Ports ports;
        int maxConnections = DeviceServer::kDefaultMaxConnections;
        int maxPerAddress = DeviceServer::kDefaultMaxPerAddress;
        int idleTimeoutMs = DeviceServer::kDefaultIdleTimeoutMs;
        // The ordering app's sign-ups (see SignUpLimits).
        SignUpLimits::Policy signUps;
        // Threads for password hashes (-1: sized to the machine; 0: on the hub's thread).
        int slowWorkThreads = -1;
        QString shopTel;
        QString workstationId;
        bool codePageReady = true;
        // A device request waits this long for a lock (PostgreSQL and SQLite) and runs this
        // long at most (PostgreSQL); then it fails with its protocol's NO reply.
        int lockTimeoutMs = 3000;
        int statementTimeoutMs = 5000;
        // Called on the hub thread every heartbeatMs (0: never) while it runs: the sign of
        // life for a service watchdog, which stops coming when a request hangs the thread.
        int heartbeatMs = 0;
        std::function<void()> heartbeat;
    };

    // What a device did to the order board's lists.
    enum BoardChange { Add1, Add2, ReLoad1, ReLoad2, Delete1, Delete2 };
    static void applyBoardChange(OrderBoardListener& board, int change, const QString& regdate,
                                 qint64 saleNo);

    explicit DeviceHubThread(QObject* parent = nullptr);
    ~DeviceHubThread() override;

    // Starts the thread, opens the hub's connection (a failure is retried by the first
    // request) and the four ports. False when a port could not be opened (failedPorts(),
    // errorString()); the others serve.
    bool start(const Config& config);
    bool isRunning() const { return m_thread.isRunning(); }
    bool isListening() const;
    bool isListening(DeviceKind kind) const { return m_listening[size_t(kind)]; }
    quint16 port(DeviceKind kind) const { return m_ports[size_t(kind)]; }
    QList<quint16> failedPorts() const { return m_failedPorts; }
    QString errorString() const { return m_error; }

    // Closes the listeners and stops handling requests; returns once none runs.
    void stopServing();
    // The goodbye texts, pushed out within `msecs`; stops serving first.
    void sendGoodbyes(int msecs = 2000);
    // Drops every connection, closes the hub's database and ends the thread.
    void stop();

    // The connection lists as the windows show them (copies kept current by the hub).
    GridModel& grdpdaconnect() { return *m_pdaList; }
    GridModel& grdsmartconnect() { return *m_smartList; }

    // Texts for the picking system were stored (from any thread): the hub sends what waits
    // to every connection of the picking server. It also looks by itself every few
    // seconds, when a picking system connects and once a failed attempt can be repeated.
    void sendStoredPickingTexts();
    // The answer to printRequested.
    void printFinished(quint64 ticket, bool printed);

    // Runs `fn` on the hub thread and waits for it (tests, benchmarks); nothing when the
    // hub is not running.
    void runOnHub(const std::function<void(DeviceHub&, Database&)>& fn);

Q_SIGNALS:
    void boardChanged(int change, const QString& regdate, qint64 saleNo);
    // The picking status board reloads (PickingState) ...
    void pickingBoardChanged();
    // ... or counts one more picked line of an order (PickingFixOK).
    void linePicked(const QString& memberSrl, const QString& regdate, const QString& saleNo);
    // A phone asked for an order sheet on the receipt printer; answer with printFinished().
    void printRequested(quint64 ticket, const QString& regdate, const QString& saleNo, int recordState,
                        int direction);
    // The phones' list was stored in the database (stations read it there).
    void phonesStored();
    // A device request failed and was rolled back (code only: requests may carry passwords).
    void requestFailed(const QString& code, const QString& reason);
    // Internal: a connection list changed on the hub.
    void connectionRows(int kind, const QList<QStringList>& rows);

private:
    struct Worker;
    void onHub(const std::function<void()>& fn);
    void setRows(int kind, const QList<QStringList>& rows);

    QThread m_thread;
    std::unique_ptr<QObject> m_anchor; // lives on the hub thread; queued calls go through it
    std::unique_ptr<Worker> m_worker;  // created, used and destroyed on the hub thread
    GridModel* m_pdaList;
    GridModel* m_smartList;
    std::array<bool, 4> m_listening{};
    std::array<quint16, 4> m_ports{};
    QList<quint16> m_failedPorts;
    QString m_error;
};

} // namespace velmora
