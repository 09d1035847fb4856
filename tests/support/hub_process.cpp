/*
 * Runs the hub as a child process for a test and disturbs the database server's processes behind
 * it. The constructor writes an ini file, set() can add to it, and start() launches the hub on
 * that file and reads its four ports from standard error. LocalTcpPorts() feeds BackendsOf(),
 * whose pids can then go to TerminateBackends() or StoppedProcess.
 */
#include "support/hub_process.h"

#include "core/settings_file.h"
#include "support/test_db.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QSqlQuery>
#include <QTest>
#include <csignal>
#include <unistd.h>

namespace velmora::test {

QString hubProgram()
{
    QString dir = qEnvironmentVariable("VELMORA_BINARY_DIR");
    if (dir.isEmpty()) // a benchmark started by hand in build/bench
        dir = QCoreApplication::applicationDirPath() + QStringLiteral("/..");
    return dir + QStringLiteral("/velmora-hub");
}

// m_settings is built from m_dir, which works because the header declares m_dir first.
HubProcess::HubProcess(const DbConfig& db) : m_settings(m_dir.filePath(QStringLiteral("hub.ini")))
{
    QSettings s(m_settings, QSettings::IniFormat);
    s.setValue(QStringLiteral("Type/S_C"), QStringLiteral("S"));
    s.setValue(QStringLiteral("DATABASE/Driver"), db.driver);
    if (db.driver == u"QPSQL") {
        s.setValue(QStringLiteral("SERVER_IP/IP"), db.host);
        s.setValue(QStringLiteral("DATABASE/Name"), db.name);
        s.setValue(QStringLiteral("DATABASE/User"), db.user);
        s.setValue(QStringLiteral("DATABASE/Password"), db.password);
        s.setValue(QStringLiteral("DATABASE/Port"), db.port);
        s.setValue(QStringLiteral("DATABASE/Schema"), db.schema);
    } else {
        s.setValue(QStringLiteral("DATABASE/Path"), db.path);
    }
    for (const char* key : {"PdaPort", "PickingPort", "PhonePort", "AppPort"})
        s.setValue(QStringLiteral("HUB/") + QLatin1String(key), 0);
    // The centre's staff password key, as every station has it beside its settings.
    writeStaffKey(staffKeyPath(m_settings), db.staffKey.isEmpty() ? testStaffKey() : db.staffKey);
    process.setProcessChannelMode(QProcess::SeparateChannels);
}

HubProcess::~HubProcess()
{
    // m_dir is declared after process and so is destroyed before it; the hub has to be gone by
    // then, as its files are in that directory.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
    }
}

void HubProcess::set(const QString& key, const QString& value)
{
    // The temporary QSettings writes the file when it is destroyed, at the end of this statement,
    // so a start() that follows finds the value.
    QSettings(m_settings, QSettings::IniFormat).setValue(key, value);
}

QString HubProcess::log()
{
    // Each read empties the process's buffer, so the pieces are added up in m_log; start() can
    // then match a line that arrived in two parts.
    m_log += QString::fromLocal8Bit(process.readAllStandardError());
    return m_log;
}

bool HubProcess::start(int ms)
{
    process.start(hubProgram(), {QStringLiteral("--config"), m_settings});
    static const QRegularExpression listening(
        QStringLiteral("listening: pda=(\\d+) picking=(\\d+) phone=(\\d+) app=(\\d+)"));
    QRegularExpressionMatch m;
    // qWaitFor() runs the event loop, through which QProcess takes in output and notices the end.
    // Its result is not needed: a missing match covers both a timeout and an early end.
    [[maybe_unused]] const bool ended = QTest::qWaitFor(
        [&] {
            m = listening.match(log());
            return m.hasMatch() || process.state() == QProcess::NotRunning;
        },
        ms);
    if (!m.hasMatch())
        return false;
    // port() indexes this array with the DeviceKind's number, so the pattern's order (pda,
    // picking, phone, app) must agree with that enum.
    for (int i = 0; i < 4; ++i)
        m_ports[size_t(i)] = quint16(m.captured(i + 1).toUInt());
    return true;
}

int HubProcess::waitForEnd(int ms)
{
    if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, ms))
        return -1;
    log();
    // A hub that crashed or was killed by a signal gives -1 too, the same as a timeout.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QList<int> LocalTcpPorts(qint64 processId)
{
    QSet<QString> inodes;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(processId));
    static const QRegularExpression socket(QStringLiteral("socket:\\[(\\d+)\\]"));
    // QDir::System is needed: a socket's link points to no real path, and QDir leaves out such
    // broken links without it.
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        // readlink: the link's own text ("socket:[12345]"), not a path to resolve
        const QByteArray path = fds.filePath(fd).toLocal8Bit();
        char target[64] = {};
        if (::readlink(path.constData(), target, sizeof target - 1) > 0)
            if (const auto m = socket.match(QString::fromLatin1(target)); m.hasMatch())
                inodes.insert(m.captured(1));
    }
    QList<int> ports;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile f(QString::fromLatin1(table));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        f.readLine(); // the heading
        while (!f.atEnd()) {
            // sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode
            const QStringList cols = QString::fromLatin1(f.readLine()).simplified().split(u' ');
            if (cols.size() > 9 && inodes.contains(cols.at(9)))
                ports << cols.at(1).section(u':', -1).toInt(nullptr, 16);
        }
    }
    return ports;
}

QList<Backend> BackendsOf(Database& db, qint64 processId)
{
    QList<Backend> out;
    for (const int port : LocalTcpPorts(processId)) {
        QSqlQuery q = db.select(
            QStringLiteral("SELECT pid, application_name FROM pg_stat_activity WHERE client_port = :vport"),
            {{"vport", port}});
        while (q.next())
            out.append({q.value(0).toLongLong(), q.value(1).toString()});
    }
    return out;
}

void TerminateBackends(Database& db, const QList<Backend>& backends)
{
    for (const Backend& b : backends)
        db.QueryValue(QStringLiteral("SELECT pg_terminate_backend(CAST(:vpid AS INTEGER))"),
                      {{"vpid", b.pid}});
}

StoppedProcess::StoppedProcess(qint64 pid, int ms) : m_pid(pid)
{
    m_stopped = ::kill(pid_t(pid), SIGSTOP) == 0;
    if (!m_stopped)
        return;
    m_watchdog = std::thread([this, ms] {
        std::unique_lock lock(m_mutex);
        m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_done; });
        ::kill(pid_t(m_pid), SIGCONT);
    });
}

StoppedProcess::~StoppedProcess()
{
    if (!m_stopped)
        return;
    {
        // m_done changes under the mutex, so the watchdog cannot miss it between its check and its
        // wait. The join below then returns only once the watchdog has sent SIGCONT.
        std::lock_guard lock(m_mutex);
        m_done = true;
    }
    m_wake.notify_all();
    m_watchdog.join();
}

int HubProcess::terminate(int ms)
{
    process.terminate();
    return waitForEnd(ms);
}

} // namespace velmora::test
