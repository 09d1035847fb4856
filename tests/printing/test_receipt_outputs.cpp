/*
 * Follows a receipt from the stored order to the bytes that leave the program, over a serial port,
 * a TCP connection, a file and a FIFO. Settings written to a temporary ini file map port and
 * printer names to those targets, StationPrinters or DevicePosPrinter is built from the resulting
 * routes, and the print call's output is compared with the expected sheet. The failure tests check
 * the return value together with what reached the device, the dialogs and standard error. A fake
 * device stands in where the order of device calls matters or where no call may happen at all.
 */
#include "core/database.h"
#include "core/station.h"
#include "printing/bill_print.h"
#include "printing/printer_setup.h"
#include "printing/printing_fixtures.h"
#include "printing/receipt_output.h"
#include "printing/sheet_bytes.h"
#include "support/scripted_dialogs.h"
#include "support/test_db.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velmora;
using namespace velmora::test;

namespace {

const QString kPc = QStringLiteral("00-11-22-33-44-55");

// A pseudo-terminal standing in for the printer's serial port: the program writes to the
// slave side, the test reads the master side.
class PseudoTerminal
{
public:
    PseudoTerminal()
    {
        // O_NOCTTY keeps the terminal from becoming the test process's controlling terminal. If
        // any of the three setup steps fails, m_slave stays empty, which is what the serial test
        // checks first.
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master >= 0 && ::grantpt(m_master) == 0 && ::unlockpt(m_master) == 0) {
            m_slave = QString::fromLocal8Bit(::ptsname(m_master));
            ::fcntl(m_master, F_SETFL, O_NONBLOCK);
        }
    }
    ~PseudoTerminal()
    {
        if (m_master >= 0)
            ::close(m_master);
    }
    // The destructor closes the descriptor, so a copy would close the same number a second time.
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;
    QString slavePath() const { return m_slave; }

    // What arrived, reading until `expected` bytes came or a quiet half second passed.
    QByteArray read(qsizetype expected)
    {
        QByteArray got;
        // The half second counts from the last bytes received, not from the start, so a slow but
        // steady sender is read to the end. When nothing is expected to arrive, read(1) costs the
        // full 500 ms before it returns empty.
        QDeadlineTimer quiet(500);
        while (got.size() < expected && !quiet.hasExpired()) {
            char buf[4096];
            // The master is non-blocking, so an empty terminal returns at once with -1 instead of
            // hanging the test. One read may fetch more than is still expected, and the surplus is
            // kept, so extra bytes show up in the caller's comparison.
            const ssize_t n = ::read(m_master, buf, sizeof buf);
            if (n > 0) {
                got.append(buf, n);
                quiet.setRemainingTime(500);
            } else {
                // qWait runs the event loop while it waits, so a writer in this same thread that
                // depends on events can go on sending.
                QTest::qWait(5);
            }
        }
        return got;
    }

private:
    int m_master = -1;
    QString m_slave;
};

// Captures what the code under test writes to standard error.
class StderrCapture
{
public:
    // The process id in the name keeps test programs that run at the same time from sharing one
    // capture file.
    StderrCapture() : m_file(QDir::temp().filePath(QStringLiteral("velmora-stderr-%1").arg(::getpid())))
    {
        // Text still buffered belongs to the real standard error and has to leave before
        // descriptor 2 is redirected.
        std::fflush(stderr);
        // Descriptor 2 is duplicated first, since the redirection below closes the original;
        // restore() needs this copy to bring it back.
        m_saved = ::dup(2);
        const int fd = ::open(m_file.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~StderrCapture() { restore(); }
    QString text()
    {
        // Restoring comes first because it flushes the last buffered text into the file. It also
        // ends the capture: whatever is written to standard error afterwards is not part of the
        // result, and the file is removed below.
        restore();
        QFile f(m_file);
        f.open(QIODevice::ReadOnly);
        const QString t = QString::fromUtf8(f.readAll());
        f.remove();
        return t;
    }

private:
    void restore()
    {
        // -1 marks standard error as already restored, so the destructor does nothing after text()
        // has run.
        if (m_saved < 0)
            return;
        // Flushed while descriptor 2 still points at the file; after the switch back, buffered
        // text would go to the real standard error.
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
        m_saved = -1;
    }
    QString m_file;
    int m_saved = -1;
};

QString writeSettings(const QTemporaryDir& dir, const QList<std::pair<QString, QString>>& printer)
{
    // The file name is fixed, so several calls with one directory work on the same ini file. Keys
    // from earlier calls stay in it, and a repeated key takes the new value.
    const QString path = dir.filePath(QStringLiteral("wexa_cver.ini"));
    QSettings s(path, QSettings::IniFormat);
    for (const auto& [key, value] : printer)
        s.setValue(QStringLiteral("PRINTER/") + key, value);
    // Written out now because the caller reads the file through its path as soon as this returns.
    s.sync();
    return path;
}

void billprintRow(Database& db, const QStringList& keys)
{
    // Stored under kPc, so a Station finds it only when its WorkstationId is set to the same
    // value. All four keys must be given, as they are read by index without a default.
    db.ExecCommand(
        QStringLiteral(R"(INSERT INTO "Tsystem_setup" (setup_part, setup_srl, setup_key1, setup_key2,
                                     setup_key3, setup_key4) VALUES ('billprint', :vsrl, :vk1, :vk2, :vk3, :vk4))"),
        {{"vsrl", kPc}, {"vk1", keys[0]}, {"vk2", keys[1]}, {"vk3", keys[2]}, {"vk4", keys[3]}});
}

BillRequest fixtureRequest()
{
    // Partner 7 and order 12 of 5 January 2024, the order that insertPrintOrder puts into the
    // database.
    return {7, QStringLiteral("20240105"), QStringLiteral("OUT"), QStringLiteral("1"), 12};
}

// A device layer that records its calls and fails the print call number `failAt`.
class FakePosPrinter : public PosPrinter
{
public:
    // failAt counts from 0 and is compared with the number of prints already accepted: 5 lets five
    // through and refuses the sixth. A refused print is not recorded, so later ones would be
    // refused as well. -1 never matches.
    int openResult = Opos::Success, claimResult = Opos::Success, failAt = -1;
    QStringList calls;
    QList<QByteArray> printed;
    int Open(const QString& name) override
    {
        calls << QStringLiteral("Open ") + name;
        return openResult;
    }
    int ClaimDevice(int timeout) override
    {
        calls << QStringLiteral("ClaimDevice %1").arg(timeout);
        return claimResult;
    }
    void setDeviceEnabled(bool on) override { calls << QStringLiteral("DeviceEnabled %1").arg(on); }
    int PrintNormal(int station, const QByteArray& data) override
    {
        if (printed.size() == failAt)
            return Opos::Failure;
        // A print to any other station is turned away and leaves no trace in `printed`, so a wrong
        // station number shows up as a failed sheet.
        if (station != 2)
            return Opos::Illegal;
        printed << data;
        return Opos::Success;
    }
    int Close() override
    {
        calls << QStringLiteral("Close");
        return Opos::Success;
    }
    QString target() const override { return QStringLiteral("tcp://10.9.8.7:9100"); }
    QString errorString() const override { return QStringLiteral("paper out"); }
};

} // namespace

class TestReceiptOutputs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void serialPortPrintsThePhonesRequest()
    {
        PseudoTerminal pty;
        QVERIFY(!pty.slavePath().isEmpty());
        QTemporaryDir dir;
        // The pseudo-terminal's path is filed under COM3, so the port name in the setup row below
        // ends up at a device the test can read.
        StationPrinters rp(readPrinterRoutes(writeSettings(dir, {{"COM3", pty.slavePath()}})));
        TestDatabase t;
        ScriptedDialogs dialogs;
        Station st(t.db(), dialogs);
        st.WorkstationId = kPc;
        st.printers = &rp;
        billprintRow(t.db(), {"COM3", "br9600", "DIRECT", "0"});
        insertPrintPartner(t.db());
        // A second partner makes sure the receipt takes the one named in the order, not simply
        // whichever is stored.
        insertPrintPartner(t.db(), 8);
        insertPrintOrder(t.db());
        // Loading the setup also opens the port, as the isOpen check shows, so st.printers has to
        // be set before this call.
        PrinterSetupLoad(st);
        QCOMPARE(st.BillPort, QStringLiteral("COM3"));
        QVERIFY(rp.billprint1().isOpen());

        // The order's own partner (7) prints; the phone names none.
        QVERIFY(
            PickingSMSPrint(st, QStringLiteral("20240105"), 12, QStringLiteral("1"), QStringLiteral("0")));
        const QByteArray expected = joined(fixtureOpenOrderSheet());
        QCOMPARE(pty.read(expected.size()), expected);
        QVERIFY(dialogs.shown.isEmpty());

        // Order number 0 or an order that is not there: nothing goes out.
        QVERIFY(
            !PickingSMSPrint(st, QStringLiteral("20240105"), 0, QStringLiteral("1"), QStringLiteral("0")));
        QVERIFY(
            !PickingSMSPrint(st, QStringLiteral("20240105"), 13, QStringLiteral("1"), QStringLiteral("0")));
        // Reads on after the full sheet was taken above, so this catches both output from the two
        // refused requests and a late surplus from the first.
        QCOMPARE(pty.read(1), QByteArray());
    }

    void settingsThatPrintNothing_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("port");
        QTest::newRow("direct COM2") << "DIRECT"
                                     << "COM2";
        QTest::newRow("direct LPT1") << "DIRECT"
                                     << "LPT1";
        QTest::newRow("direct none") << "DIRECT"
                                     << "없음";
        QTest::newRow("opos LPT1") << "OPOS"
                                   << "LPT1";
        QTest::newRow("opos none") << "OPOS"
                                   << "없음";
    }
    void settingsThatPrintNothing()
    {
        QFETCH(QString, output);
        QFETCH(QString, port);
        PseudoTerminal pty;
        QTemporaryDir dir;
        StationPrinters rp(readPrinterRoutes(writeSettings(dir, {{"COM2", pty.slavePath()}})));
        auto fake = std::make_unique<FakePosPrinter>();
        // Moving the unique_ptr hands over ownership but does not move the object, so this
        // reference still reaches the fake once rp holds it.
        FakePosPrinter& device = *fake;
        rp.setPosPrinter(std::move(fake));
        // COM2 is opened on a working terminal on purpose: "direct COM2" then prints nothing
        // because of the routing, not because the port is closed.
        QVERIFY(rp.billprint1().configure(QStringLiteral("COM2"), QStringLiteral("br115200")));
        TestDatabase t;
        ScriptedDialogs dialogs;
        Station st(t.db(), dialogs);
        st.printers = &rp;
        st.BillOutput = output;
        st.BillPort = port;
        insertPrintPartner(t.db());
        insertPrintOrder(t.db());
        QCOMPARE(BillRouteFor(output, port), BillRoute::None);
        // No route means a false result without a dialog and without a single device call; not
        // even Open may be recorded.
        QVERIFY(!RouteBillPrint(st, fixtureRequest()));
        QCOMPARE(pty.read(1), QByteArray());
        QVERIFY(device.calls.isEmpty());
        QVERIFY(dialogs.shown.isEmpty());
    }

    void portThatCannotOpenSwitchesPrintingOff()
    {
        QTemporaryDir dir;
        // The route exists but leads to a path that does not, so the failure comes from opening
        // the port and not from a missing setting.
        StationPrinters rp(readPrinterRoutes(writeSettings(dir, {{"COM4", dir.filePath("no-such-tty")}})));
        TestDatabase t;
        ScriptedDialogs dialogs;
        Station st(t.db(), dialogs);
        st.WorkstationId = kPc;
        st.printers = &rp;
        billprintRow(t.db(), {"COM4", "br115200", "DIRECT", "3"});
        QCOMPARE(PrinterSetupLoad(st), QStringLiteral("COM4")); // for the window to say so
        // The stored DIRECT and 3 are dropped along with the port: 없음, an empty output and 0
        // remain, so later receipts find no route.
        QCOMPARE(st.BillPort + u'|' + st.BillOutput + u'|' + st.BillExtraLines, QStringLiteral("없음||0"));
        QVERIFY(!rp.billprint1().isOpen());
    }

    void deviceLayerPrintsToNetworkAndFile()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("receipt.bin"));
        // Both targets go through the same Velmora1 key, which the second round overwrites in the
        // shared ini file.
        for (const QString& target : {QStringLiteral("tcp://127.0.0.1:%1").arg(server.serverPort()), file}) {
            StationPrinters rp(readPrinterRoutes(writeSettings(dir, {{"Velmora1", target}})));
            TestDatabase t;
            ScriptedDialogs dialogs;
            Station st(t.db(), dialogs);
            st.printers = &rp;
            st.BillOutput = QStringLiteral("OPOS");
            st.BillPort = QStringLiteral("COM2"); // the port only switches the device layer on
            insertPrintPartner(t.db());
            insertPrintOrder(t.db());
            QVERIFY(RouteBillPrint(st, fixtureRequest()));
            QVERIFY(dialogs.shown.isEmpty());

            QByteArray got;
            if (target == file) {
                QFile f(file);
                QVERIFY(f.open(QIODevice::ReadOnly));
                got = f.readAll();
            } else {
                // The connection is picked up only after printing has ended. Until then the system
                // keeps it and its bytes queued on the listening socket, so no second thread is
                // needed.
                QVERIFY(server.waitForNewConnection(2000));
                std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());
                // Reads until the sender closes the connection or stays silent for two seconds.
                // The last readAll below collects what arrived together with the close, when the
                // loop condition is already false.
                while (peer->state() == QAbstractSocket::ConnectedState && peer->waitForReadyRead(2000))
                    got += peer->readAll();
                got += peer->readAll();
            }
            QCOMPARE(got, joined(fixtureOpenOrderSheet()));
        }
    }

    // A device that never takes the bytes (a FIFO read by nobody, or opened and never
    // drained) fails the sheet instead of holding the caller.
    void stuckDeviceFailsInsteadOfBlocking()
    {
        QTemporaryDir dir;
        const QString fifo = dir.filePath(QStringLiteral("printer.fifo"));
        QCOMPARE(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
        const QByteArray sheet(1 << 20, 'x'); // past any pipe buffer

        DevicePosPrinter nobody(readPrinterRoutes(writeSettings(dir, {{"Velmora1", fifo}})));
        QCOMPARE(nobody.Open(QStringLiteral("Velmora1")), int(Opos::Success));
        // Open succeeds on the strength of the route alone; that nobody reads the FIFO comes out
        // only when the device is claimed.
        QCOMPARE(nobody.ClaimDevice(100), int(Opos::NoHardware));

        // O_NONBLOCK lets the open return without a writer. The descriptor is never read from, so
        // the claim now succeeds but the pipe fills up during the print.
        const int reader = ::open(fifo.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK);
        QVERIFY(reader >= 0);
        DevicePosPrinter stuck(readPrinterRoutes(writeSettings(dir, {{"Velmora1", fifo}})));
        // Shortened to keep the test quick; the same figure must appear in the error text checked
        // below.
        stuck.setWriteTimeout(200);
        QCOMPARE(stuck.Open(QStringLiteral("Velmora1")), int(Opos::Success));
        QVERIFY2(stuck.ClaimDevice(100) == Opos::Success, qPrintable(stuck.errorString()));
        stuck.setDeviceEnabled(true);
        QCOMPARE(stuck.PrintNormal(Opos::ReceiptStation, sheet), int(Opos::Timeout));
        QVERIFY2(stuck.errorString().contains(QStringLiteral("200 ms")), qPrintable(stuck.errorString()));
        stuck.Close();
        ::close(reader);
    }

    void deviceLayerOpenAndClaimFailures()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("receipt.bin"));
        TestDatabase t;
        insertPrintPartner(t.db());
        insertPrintOrder(t.db());
        const QString notice = QStringLiteral("프린터 전원 및 감열지를\r확인해주세요.");

        // Not set up on this PC: the open fails.
        {
            // This case has to come first: an empty list adds no key, but one left in the ini file
            // by the next case would still be there.
            DevicePosPrinter device(readPrinterRoutes(writeSettings(dir, {})));
            ScriptedDialogs dialogs;
            QVERIFY(!BillPrintOPOS(t.db(), dialogs, device, QStringLiteral("Velmora1"), fixtureRequest(), 0));
            QCOMPARE(dialogs.shown.size(), 1);
            QCOMPARE(dialogs.shown[0].caption, QStringLiteral("프린터 접속 이상2"));
            QCOMPARE(dialogs.shown[0].type, 3);
            QCOMPARE(dialogs.shown[0].text, notice);
        }
        // Another program holds the printer past the claim's wait.
        {
            // Creates the file empty and takes the lock through its own open. flock locks belong
            // to the open, not the process, so the printer's separate open conflicts even within
            // this one program.
            const int holder = ::open(file.toLocal8Bit().constData(), O_WRONLY | O_CREAT, 0600);
            QVERIFY(holder >= 0);
            QCOMPARE(::flock(holder, LOCK_EX), 0);
            DevicePosPrinter device(readPrinterRoutes(writeSettings(dir, {{"Velmora1", file}})));
            ScriptedDialogs dialogs;
            QVERIFY(!BillPrintOPOS(t.db(), dialogs, device, QStringLiteral("Velmora1"), fixtureRequest(), 0));
            ::close(holder);
            QCOMPARE(dialogs.shown.size(), 1);
            // A failed claim ends its caption in 1 and a failed open in 2, while the text is the
            // same, so the caption alone tells them apart.
            QCOMPARE(dialogs.shown[0].caption, QStringLiteral("프린터 접속 이상1"));
            QCOMPARE(dialogs.shown[0].text, notice);
            // Still empty: a refused claim must not write anything into a printer another program
            // is using.
            QCOMPARE(QFile(file).size(), 0);
        }
    }

    void deviceCallsAndAFailureMidSheet()
    {
        TestDatabase t;
        insertPrintPartner(t.db(), 7, 10000, 5000);
        insertPrintOrder(t.db());
        FakePosPrinter device;
        device.failAt = 5;
        ScriptedDialogs dialogs;
        StderrCapture err;
        QVERIFY(!BillPrintOPOS(t.db(), dialogs, device, QStringLiteral("Velmora1"), fixtureRequest(), 0));
        // Ends the capture as well, so the second print further down writes to the normal standard
        // error.
        const QString logged = err.text();
        // After the failed print the device is still disabled and closed, in that order; otherwise
        // it would stay claimed for the next receipt.
        QCOMPARE(device.calls, (QStringList{"Open Velmora1", "ClaimDevice 100", "DeviceEnabled 1",
                                            "DeviceEnabled 0", "Close"}));
        QCOMPARE(device.printed.size(), 5);
        QVERIFY2(logged.contains(QStringLiteral("tcp://10.9.8.7:9100")) &&
                     logged.contains(QStringLiteral("paper out")),
                 qPrintable(logged));
        // A failure in mid-sheet goes to the log with the target and the device's message, and
        // unlike a failed open or claim it shows no dialog.
        QVERIFY(dialogs.shown.isEmpty());

        // Printed whole, an open order's last payment reads "최종입금" on this path.
        device.failAt = -1;
        device.printed.clear();
        QVERIFY(BillPrintOPOS(t.db(), dialogs, device, QStringLiteral("Velmora1"), fixtureRequest(), 0));
        // The list must hold this exact element, so the line has to arrive as one print of its
        // own, in CP949 and with its newline. The 5,000 is the last argument given to
        // insertPrintPartner above.
        QVERIFY(device.printed.contains(cp949(QStringLiteral("    최종입금(2024-01-02) :           5,000")) +
                                        '\n'));
    }

    void databaseFailurePrintsNothing()
    {
        PseudoTerminal pty;
        QTemporaryDir dir;
        StationPrinters rp(readPrinterRoutes(writeSettings(dir, {{"COM3", pty.slavePath()}})));
        QVERIFY(rp.billprint1().configure(QStringLiteral("COM3"), QStringLiteral("br115200")));
        TestDatabase t;
        ScriptedDialogs dialogs;
        Station st(t.db(), dialogs);
        st.printers = &rp;
        st.BillOutput = QStringLiteral("DIRECT");
        st.BillPort = QStringLiteral("COM3");
        insertPrintPartner(t.db());
        insertPrintOrder(t.db());
        // The order's head is still there and only its lines cannot be read, so this is a receipt
        // that fails halfway through its queries.
        t.db().ExecCommand(QStringLiteral(R"(DROP TABLE "sale_detail_tmp")"));
        StderrCapture err;
        QVERIFY(!RouteBillPrint(st, fixtureRequest()));
        QVERIFY(
            !PickingSMSPrint(st, QStringLiteral("20240105"), 12, QStringLiteral("1"), QStringLiteral("0")));
        t.db().ExecCommand(QStringLiteral(R"(DROP TABLE "sale_master_tmp")"));
        QVERIFY(
            !PickingSMSPrint(st, QStringLiteral("20240105"), 12, QStringLiteral("1"), QStringLiteral("0")));
        // The log names the order as date plus number padded to five digits: 20240105 and 12 give
        // 2024010500012.
        QVERIFY(err.text().contains(QStringLiteral("2024010500012")));
        // The port is open and routed, so an empty terminal shows that no part of a sheet is sent
        // before all its data has been read.
        QCOMPARE(pty.read(1), QByteArray());
        QVERIFY(dialogs.shown.isEmpty());
    }
};

// No widgets are built here, so a QCoreApplication is enough; the sockets and the waiting need at
// least that.
QTEST_GUILESS_MAIN(TestReceiptOutputs)
#include "test_receipt_outputs.moc"
