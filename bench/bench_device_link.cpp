// Throughput and latency of a device server under load: an in-process hub answers the
// link test and a two-row change per request while velmora-devsim drives N devices.
// Usage: bench_device_link [devices=50] [seconds=5]

#include "link/link_fixture.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryFile>
#include <QTextStream>

using namespace velmora;
using namespace velmora::test;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int devices = args.size() > 1 ? args[1].toInt() : 50;
    const int seconds = args.size() > 2 ? args[2].toInt() : 5;
    QTextStream out(stdout);

    const QString devsim = QCoreApplication::applicationDirPath() + QStringLiteral("/../velmora-devsim");
    if (!QFile::exists(devsim)) {
        out << "velmora-devsim not built: " << devsim << Qt::endl;
        return 1;
    }
    HubFixture f;
    out << "driver " << (usingPostgres() ? "QPSQL" : "QSQLITE") << Qt::endl;

    struct Case
    {
        const char* name;
        const char* script;
    };
    const Case cases[] = {
        {"link test (no database)", "OUTPS0000|5^x\n"},
        {"login + two-row change per request", "OUTPS0001^5|010-1111-2222|bench\nOUTPS0050|5^OK|bench\n"},
    };
    for (const Case& c : cases) {
        QTemporaryFile script;
        if (!script.open())
            return 1;
        script.write(c.script);
        script.flush();
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(devsim, {QStringLiteral("--port"), QString::number(f.hub.port(DeviceHub::Kind::Pda)),
                         QStringLiteral("--load"), QString::number(devices), QStringLiteral("--duration"),
                         QString::number(seconds), QStringLiteral("--script"), script.fileName()});
        // The hub lives in this event loop: keep it turning while the devices run.
        while (p.state() != QProcess::NotRunning) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            p.waitForFinished(1);
        }
        out << "== " << c.name << ", " << devices << " devices" << Qt::endl
            << QString::fromUtf8(p.readAll()) << Qt::flush;
    }
    return 0;
}
