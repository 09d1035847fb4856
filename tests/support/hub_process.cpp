#include "support/hub_process.h"

#include "core/settings_file.h"
#include "support/test_db.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>

namespace velmora::test {

QString hubProgram()
{
    QString dir = qEnvironmentVariable("VELMORA_BINARY_DIR");
    if (dir.isEmpty()) // a benchmark started by hand in build/bench
        dir = QCoreApplication::applicationDirPath() + QStringLiteral("/..");
    return dir + QStringLiteral("/velmora-hub");
}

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
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
    }
}

void HubProcess::set(const QString& key, const QString& value)
{
    QSettings(m_settings, QSettings::IniFormat).setValue(key, value);
}

QString HubProcess::log()
{
    m_log += QString::fromLocal8Bit(process.readAllStandardError());
    return m_log;
}

bool HubProcess::start(int ms)
{
    process.start(hubProgram(), {QStringLiteral("--config"), m_settings});
    static const QRegularExpression listening(
        QStringLiteral("listening: pda=(\\d+) picking=(\\d+) phone=(\\d+) app=(\\d+)"));
    QRegularExpressionMatch m;
    [[maybe_unused]] const bool ended = QTest::qWaitFor(
        [&] {
            m = listening.match(log());
            return m.hasMatch() || process.state() == QProcess::NotRunning;
        },
        ms);
    if (!m.hasMatch())
        return false;
    for (int i = 0; i < 4; ++i)
        m_ports[size_t(i)] = quint16(m.captured(i + 1).toUInt());
    return true;
}

int HubProcess::waitForEnd(int ms)
{
    if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, ms))
        return -1;
    log();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

int HubProcess::terminate(int ms)
{
    process.terminate();
    return waitForEnd(ms);
}

} // namespace velmora::test
