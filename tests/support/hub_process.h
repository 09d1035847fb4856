#pragma once
// velmora-hub as a child process: a settings file of its own for a test database, device
// ports the system picks (so no network namespace is needed), and its log kept.

#include "core/database.h"
#include "link/protocol.h"

#include <QProcess>
#include <QTemporaryDir>
#include <array>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace velmora::test {

class HubProcess
{
public:
    explicit HubProcess(const DbConfig& db);
    ~HubProcess();

    // A settings value ("PRINTER/Velmora1") written before the start.
    void set(const QString& key, const QString& value);
    QString settingsPath() const { return m_settings; }
    QString dirPath() const { return m_dir.path(); }

    // Starts the hub and waits for the line that names its ports; false when it ended
    // instead (its reason is in log()).
    bool start(int ms = 30000);
    quint16 port(DeviceKind kind) const { return m_ports[size_t(kind)]; }
    // SIGTERM, then the wait for its end: its exit code, -1 when it did not end in time.
    int terminate(int ms = 30000);
    // Waits for it to end by itself: its exit code, -1 when it did not end in time.
    int waitForEnd(int ms = 30000);
    // Standard error so far.
    QString log();

    QProcess process;

private:
    QTemporaryDir m_dir;
    QString m_settings;
    QString m_log;
    std::array<quint16, 4> m_ports{};
};

// The program's path in the build tree.
QString hubProgram();

// The local ports of a process's TCP connections (Linux /proc): which of the database
// server's processes serve it (pg_stat_activity's client_port).
QList<int> LocalTcpPorts(qint64 processId);

// The database server's processes that serve a process of ours, with their
// application_name (PostgreSQL).
struct Backend
{
    qint64 pid = 0;
    QString application;
};
QList<Backend> BackendsOf(Database& db, qint64 processId);
// Ends them all, as a restart of the database server does for that process.
void TerminateBackends(Database& db, const QList<Backend>& backends);

// A server process stopped (SIGSTOP): its link goes silent, with nothing closed. It goes
// on (SIGCONT) when this is destroyed, or after `ms` at the latest, so a test whose
// program waits on it fails instead of hanging.
class StoppedProcess
{
public:
    StoppedProcess(qint64 pid, int ms);
    ~StoppedProcess();
    bool stopped() const { return m_stopped; }

private:
    qint64 m_pid;
    bool m_stopped = false;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::thread m_watchdog;
};

} // namespace velmora::test
