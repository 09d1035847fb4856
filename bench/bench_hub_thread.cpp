// The device hub beside the office: 20 PDAs (login, barcode search, 20-line order) and 10
// picking phones (login, orders in picking, lines of an order), driven by velmora-devsim,
// load the hub while this program's user-interface thread beats a 5 ms heartbeat and then
// runs office work (daily report over the settlement rows, bulk price edit, goods list).
// Then a receipt printer that takes no bytes while phones ask it to print beside the PDAs,
// 1,000 idle ordering-app connections beside the PDAs, and, with --trips LOG on
// PostgreSQL (log_statement = all), the statements of one PDA loop in the server's log.
//
// Usage: bench_hub_thread [--inline] [--pace MS] [--trips LOG] [seconds=10] [goods=50000]
//                         [settlements=100000]
//   --inline: the hub on the user-interface thread with the office's connection (the
//   design before the hub thread), for the figures before.
//   --pace MS: every device waits MS/2 to 3MS/2 after each reply before its next request
//   (a person scanning; random, so the devices do not move in step); without it the devices send back to back
//   and the figures measure a saturated hub, where a request's wait is mostly the other devices' requests.

#include "admin/demo_data.h"
#include "core/station.h"
#include "goods/goods_list.h"
#include "goods/price_edit.h"
#include "link/hub_thread.h"
#include "link/link_fixture.h"
#include "link/pda_protocol.h"
#include "link/picking_protocol.h"
#include "link/smart_order_protocol.h"
#include "link/smart_picking_protocol.h"
#include "orders/order_fixtures.h"
#include "picking/picking_desk.h"
#include "printing/bill_print.h"
#include "printing/receipt_output.h"
#include "reports/settlement_report.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTextStream>
#include <QTimer>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velmora;
using namespace velmora::test;

namespace {

// Seeds one test database, starts the hub on this thread or on its own, and loads it from separate
// velmora-devsim processes that replay request scripts written to temporary files. The main thread
// keeps turning its event loop while it waits, which lets the Heartbeat timer fire, updates the
// state of the child processes and, with the hub inline, serves the devices. The phases run one
// after another on the same hub and database, so later ones meet what earlier ones left there.
// With a trips log given, main counts statements and returns before any load phase.
QTextStream out(stdout);

qint64 rssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QString text = QString::fromLatin1(f.readAll());
    const auto m = QRegularExpression(QStringLiteral("VmRSS:\\s+(\\d+)")).match(text);
    return m.hasMatch() ? m.captured(1).toLongLong() : 0;
}

// The longest time the event loop was kept from a 5 ms timer.
struct Heartbeat
{
    QTimer timer;
    QElapsedTimer since;
    qint64 worstMs = 0;
    Heartbeat()
    {
        timer.setInterval(5);
        timer.setTimerType(Qt::PreciseTimer);
        // The gap between two beats less the 5 ms interval is the stall: 47 ms since the last beat
        // counts as 42. A blocked loop fires once when it is free again, so one long block shows
        // up as one large gap.
        QObject::connect(&timer, &QTimer::timeout, [this] {
            worstMs = std::max(worstMs, since.elapsed() - 5);
            since.restart();
        });
    }
    void start()
    {
        worstMs = 0;
        since.start();
        timer.start();
    }
    void stop() { timer.stop(); }
};

// Returns without waiting for the process to finish; the caller owns the pointer until report
// deletes it. Standard error is merged into the output, so the report shows the simulator's error
// messages as well.
QProcess* devsim(const QString& script, quint16 port, int devices, int seconds)
{
    auto* p = new QProcess;
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->start(QCoreApplication::applicationDirPath() + QStringLiteral("/../velmora-devsim"),
             {QStringLiteral("--port"), QString::number(port), QStringLiteral("--load"),
              QString::number(devices), QStringLiteral("--duration"), QString::number(seconds),
              QStringLiteral("--script"), script, QStringLiteral("--timeout"), QStringLiteral("30000")});
    return p;
}

// Child process exits are noticed through the event loop, so the wait has to process events rather
// than sleep; the heartbeat relies on the same calls. A process that failed to start is NotRunning
// too and does not hold the wait up.
void waitAll(const QList<QProcess*>& ps)
{
    for (;;) {
        bool running = false;
        for (QProcess* p : ps)
            running = running || p->state() != QProcess::NotRunning;
        if (!running)
            return;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// Takes the whole output at once, so it is called after the process has ended. It also deletes the
// process, so the caller must assign the pointer anew before using it again.
void report(const QString& name, QProcess* p)
{
    out << "  " << name << ": "
        << QString::fromUtf8(p->readAll()).trimmed().replace(u'\n', QStringLiteral("\n    ")) << Qt::endl;
    delete p;
}

// The caller keeps the QTemporaryFile alive while devices use the script, because its destructor
// removes the file. The flush makes the text visible to the other processes that open it by name.
QString writeScript(QTemporaryFile& f, const QString& text, int paceMs)
{
    f.open();
    QString paced;
    // With a pace of 100 each request is followed by "!sleep 50-150"; with 0 the requests stand
    // alone.
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts))
        paced += line + (paceMs > 0 ? QStringLiteral("\n!sleep %1-%2\n").arg(paceMs / 2).arg(paceMs * 3 / 2)
                                    : QStringLiteral("\n"));
    f.write(paced.toUtf8());
    f.flush();
    return f.fileName();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool inlineHub = args.removeAll(QStringLiteral("--inline")) > 0;
    QString tripsLog;
    if (const qsizetype i = args.indexOf(QStringLiteral("--trips")); i >= 0 && i + 1 < args.size()) {
        tripsLog = args[i + 1];
        args.remove(i, 2);
    }
    int paceMs = 0;
    if (const qsizetype i = args.indexOf(QStringLiteral("--pace")); i >= 0 && i + 1 < args.size()) {
        paceMs = args[i + 1].toInt();
        args.remove(i, 2);
    }
    const int seconds = args.value(0, QStringLiteral("10")).toInt();
    const int goods = args.value(1, QStringLiteral("50000")).toInt();
    const int settlements = args.value(2, QStringLiteral("100000")).toInt();

    TestDatabase t;
    Database& db = t.db();
    out << "driver " << (usingPostgres() ? "QPSQL" : "QSQLITE") << ", hub "
        << (inlineHub ? "on the UI thread" : "on its own thread") << ", " << goods << " goods, "
        << settlements << " settlement rows, "
        << (paceMs > 0 ? QStringLiteral("%1 ms between a device's requests").arg(paceMs)
                       : QStringLiteral("requests back to back"))
        << Qt::endl;
    DemoSize size;
    size.goods = goods;
    size.partners = 400;
    const DemoResult demo = loadDemoData(db, size, true);
    if (!demo.refused.isEmpty()) {
        out << "demo data refused: " << demo.refused << Qt::endl;
        return 1;
    }
    addStaff(db, 900, QStringLiteral("부하"), QStringLiteral("4321"), QStringLiteral("010-9999-0000"));
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    // The recursive query counts from 1 to the wanted number, with 3 giving 1, 2, 3, and each n
    // becomes one row with key 1000000 + n and price n. All rows fall on the 15th of the current
    // month, inside the range the daily report reads later.
    db.ExecCommand(
        QStringLiteral(
            R"(INSERT INTO "sale_settlement" (settlement_srl, regdate, regtime, save_regdate, save_regtime,
                                                              member_srl, sale_price, datatype)
        WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < %1)
        SELECT 1000000 + n, :vday, '120000', :vday, '120000', (SELECT MIN(member_srl) FROM "member" WHERE user_type = 2), n, 1 FROM s)")
            .arg(settlements),
        {{"vday", QString(today.left(6) + QStringLiteral("15"))}});
    const QString partner =
        value(db, QStringLiteral(R"(SELECT MIN(member_srl) FROM "member" WHERE user_type = 2)"));
    const QString barcode =
        value(db, QStringLiteral(R"(SELECT ea_barcode FROM "goods" ORDER BY goods_srl DESC LIMIT 1)"));
    QString order = QStringLiteral("OUTPS0005|900|") + partner + QStringLiteral("|0|부하");
    // The step is a whole-number division, so 50,000 goods give 2,380 and the lines name 2380,
    // 4760 and so on up to 47600. Fewer than 21 goods would make the step 0 and give every line
    // the same number.
    for (int i = 1; i <= 20; ++i)
        order += QStringLiteral("^%1|상품%2|x|개|x|%2|0|0|x|0|%2").arg(i * (goods / 21)).arg(i);
    QTemporaryFile pdaFile, phoneFile;
    const QString pdaScript = writeScript(pdaFile,
                                          QStringLiteral("OUTPS0001|0^4321\nOUTPS0007|900^") + barcode +
                                              QStringLiteral("|barcode\n") + order + u'\n',
                                          paceMs);
    const QString phoneScript = writeScript(phoneFile,
                                            QStringLiteral("SMPL0001^4321\nSMPL0004^x\nSMPL0002^") + partner +
                                                QStringLiteral("|0|9999\n"),
                                            paceMs);

    // The hub, as before (UI thread, the office's connection) or as now.
    ScriptedDialogs dialogs;
    Station station(db, dialogs);
    station.StationMode = QStringLiteral("S");
    NullOrderBoard board;
    PickingDesk desk(station, board);
    // Both hubs are declared after the station, board and desk, so they are destroyed first, while
    // the objects the inline hub was given still exist.
    std::unique_ptr<DeviceHub> inlined;
    DeviceHubThread threaded;
    // Both modes ask for port 0, which lets the system pick a free one, so the number is known
    // only after the hub listens.
    auto port = [&](DeviceKind kind) { return inlineHub ? inlined->port(kind) : threaded.port(kind); };
    if (inlineHub) {
        inlined = std::make_unique<DeviceHub>(station, board);
        inlined->setProtocol(DeviceKind::Pda, std::make_unique<PdaProtocol>());
        inlined->setProtocol(DeviceKind::Smp, std::make_unique<SmartPickingProtocol>(desk));
        inlined->setProtocol(DeviceKind::Smpo, std::make_unique<SmartOrderProtocol>());
        inlined->setProtocol(DeviceKind::Picking, std::make_unique<PickingProtocol>(desk));
        // The 1,000 idle apps stand for partners' phones at many addresses, all on loopback here.
        for (DeviceKind kind : {DeviceKind::Pda, DeviceKind::Picking, DeviceKind::Smp, DeviceKind::Smpo}) {
            inlined->server(kind).setMaxConnectionsPerAddress(2000);
            inlined->server(kind).setIdleTimeoutMs(0);
        }
        inlined->listen({0, 0, 0, 0});
    } else {
        DeviceHubThread::Config c;
        // The threaded hub gets the database settings, not the office's connection; runOnHub below
        // hands out the hub's own Database. The limits match the inline ones, so the two modes can
        // be compared.
        c.db = db.config();
        c.ports = {0, 0, 0, 0};
        c.maxPerAddress = 2000;
        c.idleTimeoutMs = 0;
        threaded.start(c);
    }

    if (!tripsLog.isEmpty()) {
        // One PDA loop, after a first one that prepares what a connection keeps.
        TestClient pda;
        pda.connectTo(port(DeviceKind::Pda));
        // The script file is read back and its "!sleep" lines dropped, so the pace does not apply
        // here.
        const QStringList loop = pdaScript.isEmpty()
                                     ? QStringList()
                                     : QString::fromUtf8([&] {
                                           QFile f(pdaScript);
                                           f.open(QIODevice::ReadOnly);
                                           return f.readAll();
                                       }())
                                           .split(u'\n', Qt::SkipEmptyParts)
                                           .filter(QRegularExpression(QStringLiteral("^[^!]")));
        // The hub's statements are picked out of the server log by backend process id. The inline
        // hub uses the office's connection, while the threaded one must be asked on its own. The
        // lambda fills pid by reference, so it has to have run before pid is used.
        QString pid;
        if (inlineHub)
            pid = value(db, QStringLiteral("SELECT pg_backend_pid()"));
        else
            threaded.runOnHub([&](DeviceHub&, Database& hubDb) {
                pid = value(hubDb, QStringLiteral("SELECT pg_backend_pid()"));
            });
        auto runLoop = [&] {
            for (const QString& request : loop) {
                const int before = int(pda.replies().size());
                pda.send(request + u'$');
                pda.waitForReplies(before + 1, 30000);
            }
        };
        runLoop();
        runLoop(); // the second joins the open order: both ways prepared
        QFile log(tripsLog);
        log.open(QIODevice::ReadOnly);
        // Starting at the end of the log keeps out the seeding and the two preparing loops; what
        // the third loop adds is read.
        log.seek(log.size());
        runLoop();
        QTest::qWait(500);
        const QString text = QString::fromUtf8(log.readAll());
        int trips = 0;
        // PostgreSQL logs a plain query as "statement: " and a prepared one as "execute ". The
        // brackets keep process 123 from matching 1234, and need a log line prefix that prints the
        // process id that way, as [123].
        for (const QString& line : text.split(u'\n'))
            if (line.contains(QString(u'[' + pid + u']')) &&
                (line.contains(QStringLiteral("statement: ")) || line.contains(QStringLiteral("execute "))))
                ++trips;
        out << "round trips of one PDA loop (login, barcode search, 20 lines joining an open order): "
            << trips << Qt::endl;
        return 0;
    }

    Heartbeat beat;
    out << "== devices alone: 20 PDAs, 10 phones, " << seconds << " s" << Qt::endl;
    beat.start();
    QProcess* pdas = devsim(pdaScript, port(DeviceKind::Pda), 20, seconds);
    QProcess* phones = devsim(phoneScript, port(DeviceKind::Smp), 10, seconds);
    waitAll({pdas, phones});
    beat.stop();
    out << "  UI thread: longest stall " << beat.worstMs << " ms" << Qt::endl;
    report(QStringLiteral("PDAs"), pdas);
    report(QStringLiteral("phones"), phones);

    out << "== devices during office work (daily report, bulk price edit, goods list in turn)" << Qt::endl;
    pdas = devsim(pdaScript, port(DeviceKind::Pda), 20, seconds);
    phones = devsim(phoneScript, port(DeviceKind::Smp), 10, seconds);
    // No heartbeat runs here, since the office work itself occupies this thread; each operation's
    // own time is printed instead. The event slice after each operation is where an inline hub
    // gets to serve its devices.
    QElapsedTimer clock;
    clock.start();
    int round = 0;
    while (pdas->state() != QProcess::NotRunning || phones->state() != QProcess::NotRunning) {
        QElapsedTimer op;
        op.start();
        QString what;
        switch (round++ % 3) {
        case 0: {
            SettlementFilter f;
            f.from = today.left(6) + QStringLiteral("01");
            f.to = today.left(6) + QStringLiteral("31");
            what = QStringLiteral("daily report, %1 rows").arg(ReadSettlements(db, f).size());
            break;
        }
        case 1: {
            PriceRates rates;
            // The switch has already raised round, so the first edit uses 102 and the next 105:
            // each edit sets new rates.
            for (qint64 level = 71; level <= 80; ++level)
                rates.company.insert(level, 100 + round);
            what = QStringLiteral("bulk price edit, %1 goods").arg(BulkPriceEdit(db, rates).goods);
            break;
        }
        default: {
            // The goods window's list, every subcategory in turn: all goods read.
            size_t n = 0;
            for (const NamedRow& menu : Menus(db))
                for (const NamedRow& item : MenuItems(db, menu.srl))
                    n += GoodsRows(db, menu.srl, item.srl, GoodsSort::Number).size();
            what = QStringLiteral("goods list, %1 rows").arg(n);
            break;
        }
        }
        out << "  office: " << what << " in " << op.elapsed() << " ms" << Qt::endl;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    report(QStringLiteral("PDAs"), pdas);
    report(QStringLiteral("phones"), phones);

    {
        // A receipt printer that stopped taking bytes: a FIFO whose reader never drains it,
        // filled to the brim. A phone asks for its order's sheet again and again.
        out << "== a stuck receipt printer beside 20 PDAs (a phone asks it to print, again and again)"
            << Qt::endl;
        QTemporaryDir dir;
        const QByteArray fifo = dir.filePath(QStringLiteral("printer.fifo")).toLocal8Bit();
        ::mkfifo(fifo.constData(), 0600);
        // The reader must be open first: a non-blocking open for writing fails on a FIFO nobody
        // reads. It is kept open without reading, so the pipe stays full and later writers find no
        // room instead of a broken pipe.
        const int reader = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK);
        const int filler = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
        const QByteArray chunk(4096, 'x');
        // Writes until the full pipe refuses with an error instead of blocking. With Linux's usual
        // capacity of 65,536 bytes that is after 16 chunks of 4,096.
        while (::write(filler, chunk.constData(), size_t(chunk.size())) > 0) {
        }
        StationPrinters printers(PrinterRoutes{{{QStringLiteral("VELMORA1"), QString::fromLocal8Bit(fifo)}}});
        station.printers = &printers;
        station.BillOutput = QStringLiteral("OPOS");
        station.BillPort = QStringLiteral("COM2");
        QList<qint64> printMs;
        // The second &threaded is the context object: Qt runs the handler in the thread that
        // object belongs to, so the print work happens on this thread and any blocking shows in
        // the heartbeat. The ticket pairs the outcome with the request it answers. In inline mode
        // this hub was never started.
        QObject::connect(&threaded, &DeviceHubThread::printRequested, &threaded,
                         [&](quint64 ticket, const QString& regdate, const QString& saleNo, int recordState,
                             int direction) {
                             QElapsedTimer t;
                             t.start();
                             const bool printed =
                                 PrintForDevice(station, regdate, saleNo, recordState, direction);
                             printMs << (printed ? -1 : t.elapsed());
                             threaded.printFinished(ticket, printed);
                         });
        const QString openOrder =
            value(db, QStringLiteral(R"(SELECT regdate || '|' || sale_no FROM "sale_master_tmp"
                                                              WHERE member_srl = :m ORDER BY sale_no LIMIT 1)"),
                  {{"m", partner}});
        TestClient phone;
        phone.connectTo(port(DeviceKind::Smp));
        phone.send(QStringLiteral("SMPL0001^4321$"));
        phone.waitForReplies(1, 30000);
        beat.start();
        pdas = devsim(pdaScript, port(DeviceKind::Pda), 20, seconds);
        QStringList answers;
        while (pdas->state() != QProcess::NotRunning) {
            const int before = int(phone.replies().size());
            QElapsedTimer t;
            t.start();
            phone.send(QStringLiteral("SMPL0020|") + partner + u'|' + openOrder + QStringLiteral("^0|0$"));
            phone.waitForReplies(before + 1, 30000);
            // The reply part is empty when nothing came within 30 s. Both values go in through one
            // arg call, so a % in the reply is not taken for a place marker.
            answers << QStringLiteral("%1 in %2 ms")
                           .arg(phone.replies().value(before), QString::number(t.elapsed()));
        }
        waitAll({pdas});
        beat.stop();
        out << "  phone's print requests: " << answers.join(QStringLiteral(", ")) << Qt::endl;
        QStringList failed;
        for (qint64 ms : printMs)
            failed << (ms < 0 ? QStringLiteral("printed") : QStringLiteral("failed after %1 ms").arg(ms));
        out << "  printer: " << failed.join(QStringLiteral(", ")) << Qt::endl;
        out << "  UI thread: longest stall " << beat.worstMs << " ms" << Qt::endl;
        report(QStringLiteral("PDAs"), pdas);
        // printers lives only in this block, so the station must drop its pointer before the block
        // ends.
        station.printers = nullptr;
        ::close(filler);
        ::close(reader);
    }

    out << "== 1,000 idle ordering-app connections beside 20 PDAs" << Qt::endl;
    // Measured after the earlier phases, so memory still held from them is already in the base.
    // The client sockets live in the Python process and do not count.
    const qint64 before = rssKb();
    QProcess idle;
    idle.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The script opens all connections, sends one request on each and waits for its answer, then
    // prints ready and blocks on standard input. That keeps the sockets open and silent until this
    // program closes the pipe.
    idle.start(QStringLiteral("python3"),
               {QStringLiteral("-c"),
                QStringLiteral("import socket,sys,time\n"
                               "s=[socket.create_connection(('127.0.0.1',%1)) for _ in range(1000)]\n"
                               "[c.sendall(b'SMPOL0000^1$') for c in s]\n"
                               "[c.recv(64) for c in s]\n"
                               "print('ready',flush=True)\n"
                               "sys.stdin.read()\n")
                    .arg(port(DeviceKind::Smpo))});
    while (!idle.canReadLine() && idle.state() != QProcess::NotRunning)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QTest::qWait(300);
    const qint64 after = rssKb();
    // Kilobytes to bytes, shared over the 1,000 connections: a growth of 20,000 gives 20,480 bytes
    // each.
    out << "  hub memory per idle connection: " << (after - before) * 1024 / 1000 << " bytes" << Qt::endl;
    beat.start();
    pdas = devsim(pdaScript, port(DeviceKind::Pda), 20, seconds);
    waitAll({pdas});
    beat.stop();
    out << "  UI thread: longest stall " << beat.worstMs << " ms" << Qt::endl;
    report(QStringLiteral("PDAs"), pdas);
    idle.closeWriteChannel();
    idle.waitForFinished(5000);
    return 0;
}
