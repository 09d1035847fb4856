#pragma once
// velmora-hub as a child process: a settings file of its own for a test database, device
// ports the system picks (so no network namespace is needed), and its log kept.

#include "core/database.h"
#include "link/protocol.h"

#include <QProcess>
#include <QTemporaryDir>
#include <array>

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

} // namespace velmora::test
