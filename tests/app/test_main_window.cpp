/*
 * Runs the office program's main window and the velmora-hub process against a temporary database
 * and checks what the user, the devices and the tables see. A fixture supplies database, settings
 * file and scripted dialogs; windows made from it work on the fixture's own connection, so results
 * are read over a second one. Startup goes through FormShow, login through LoginStaff or the modal
 * login window, and the end through close or TerminateRequested. Device tests talk over local
 * sockets, and one shared table of requests and replies is played against both kinds of hub. Tests
 * about database notifications are skipped when the database is not PostgreSQL.
 */
#include "app/login_window.h"
#include "app/main_window.h"
#include "app/server_ip_window.h"
#include "app/splash_window.h"
#include "app/upgrade_window.h"
#include "board/order_board.h"
#include "board/order_board_window.h"
#include "core/database.h"
#include "core/db_notifications.h"
#include "core/grid_model.h"
#include "core/password.h"
#include "core/staff_login.h"
#include "core/station.h"
#include "link/link_fixture.h"
#include "link/tms_link.h"
#include "orders/order_fixtures.h"
#include "picking/picking_desk.h"
#include "picking/picking_notice.h"
#include "picking/picking_outbox.h"
#include "picking/picking_send.h"
#include "printing/bill_print.h"
#include "printing/bill_sheet.h"
#include "printing/receipt_output.h"
#include "support/capturing_pos_printer.h"
#include "support/hub_process.h"
#include "support/scripted_dialogs.h"
#include "support/test_db.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <map>

using namespace velmora;
using velmora::test::Backend;
using velmora::test::BackendsOf;
using velmora::test::CapturingPosPrinter;
using velmora::test::ConnectedClient;
using velmora::test::HubProcess;
using velmora::test::ScriptedDialogs;
using velmora::test::StoppedProcess;
using velmora::test::TerminateBackends;
using velmora::test::TestClient;
using velmora::test::TestDatabase;
using velmora::test::usingPostgres;

namespace {

// The same id is passed to the window, stored as the key of the billprint row and given to
// velmora-hub as HUB/Workstation, so both kinds of hub find the same receipt printer. Changing it
// in one place alone would break the printing test.
const QString kPc = QStringLiteral("00-11-22-33-44-55");

// Windows made from this fixture hold a pointer to its database and a reference to its dialogs.
// Declare the fixture before the window in a test, so that reverse destruction removes the window
// first.
struct MainFixture
{
    TestDatabase t;
    ScriptedDialogs dialogs;
    QTemporaryDir dir;
    // Must stay below dir, because members are initialised in declaration order and the path is
    // built from dir. The file itself does not exist until writeSettings runs, which is what the
    // test for the missing server address relies on.
    QString settingsPath = dir.filePath(QStringLiteral("wexa_cver.ini"));

    // An embedded database: no server address needed.
    void writeSettings(const QString& mode, const QString& driver = QStringLiteral("QSQLITE"),
                       const QString& serverIp = {})
    {
        // The destructor of this local object writes the values out when the function returns, so
        // a window made afterwards reads a complete file.
        QSettings s(settingsPath, QSettings::IniFormat);
        s.setValue(QStringLiteral("SERVER_IP/IP"), serverIp);
        s.setValue(QStringLiteral("Type/S_C"), mode);
        s.setValue(QStringLiteral("DATABASE/Driver"), driver);
        // No test creates this file. With an injected database the path plays no part in startup;
        // with make(false) it is the database that cannot be opened.
        s.setValue(QStringLiteral("DATABASE/Path"), dir.filePath(QStringLiteral("not-there.sqlite")));
    }
    // Startup ends without a message when this table has no row, so tests that need a running
    // window call this before FormShow.
    void addShop() { exec(R"(INSERT INTO "Tshop_setup" (shop_srl, shop_tel) VALUES (1, '02-123-4567'))"); }
    // LoginStaff takes a password and no staff number, so tests with several staff rows give each
    // one a password of its own. The row stores the hash, not the typed text.
    void addStaff(qint64 srl, const QString& password)
    {
        t.db().ExecCommand(
            QStringLiteral(R"(INSERT INTO "officeman" (officeman_srl, man_name, man_password, man_level)
                                            VALUES (:vsrl, '김철수', :vpass, 1))"),
            {{"vsrl", srl}, {"vpass", hashPassword(password)}});
    }
    // Several callers have Korean text inside their SQL, so the bytes are read as UTF-8
    // explicitly.
    void exec(const char* sql) { t.db().ExecCommand(QString::fromUtf8(sql)); }
    std::function<bool()> codePageAvailable; // default: the real check
    // Without an injected database the window opens the one its settings name. Port 0 lets the
    // system choose a free port for each device kind, which keeps parallel runs apart; tests ask
    // hub().port() for the real number. Everything is copied into the options here, so settings
    // and codePageAvailable have to be set before the call.
    std::unique_ptr<Tmainf> make(bool injectDatabase = true, DeviceHub::Ports ports = {0, 0, 0, 0})
    {
        Tmainf::Options o;
        o.codePageAvailable = codePageAvailable;
        o.settingsPath = settingsPath;
        o.database = injectDatabase ? &t.db() : nullptr;
        o.workstationId = kPc;
        o.ports = ports;
        return std::make_unique<Tmainf>(o, dialogs);
    }
    // Starts up with a shop row and logs staff member 5 in.
    std::unique_ptr<Tmainf> loggedIn()
    {
        writeSettings(QStringLiteral("S"));
        addShop();
        addStaff(5, QStringLiteral("123456"));
        auto m = make();
        // Startup is called directly instead of showing the window, and has to come first: the
        // login works on the station that startup has filled. The login below bypasses the dialog,
        // so no modal window has to be served.
        m->FormShow();
        // The QTest check macros leave with a plain return, which does not fit a function that
        // returns a pointer, so a failed login aborts the whole run instead.
        if (LoginStaff(m->station(), QStringLiteral("123456")) != LoginOutcome::LoggedIn)
            qFatal("login failed");
        return m;
    }
    // Rows read over a second connection: closing the window closes its own.
    int count(const QString& sql)
    {
        auto db = t.secondConnection();
        return db->QueryValue(sql, {}).toInt();
    }
    // Compares the complete note. Device notes carry the staff member's phone number after a
    // colon, so callers pass that part too.
    int logRows(const char* note)
    {
        auto db = t.secondConnection();
        return db
            ->QueryValue(QStringLiteral(R"(SELECT COUNT(*) FROM "TLogin_Log" WHERE login_note = :vnote)"),
                         {{"vnote", QString::fromUtf8(note)}})
            .toInt();
    }
};

// Runs `act` on the modal window of type W once it shows; fails the test (and closes
// whatever opened) when another window appears instead or none within five seconds.
// Polls: on a loaded machine the window may open well after the next event-loop turn.
template <typename W> void whenModal(std::function<void(W&)> act)
{
    // Call this before the statement that opens the window: that statement blocks in the modal
    // event loop, and the timer is what still runs inside it. The application owns the timer, so
    // it outlives the calling statement. Callers may capture locals by reference as long as they
    // stay in scope until the modal call returns.
    auto* poll = new QTimer(qApp);
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, started, act] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal && started->elapsed() < 5000)
            return;
        // Stopped before act runs, because act may turn the event loop again and a further tick
        // would then run it a second time.
        poll->stop();
        poll->deleteLater();
        // The cast gives null both for a window of another type and for no window at all after the
        // time limit, so one branch covers both failures.
        if (auto* w = qobject_cast<W*>(modal)) {
            act(*w);
        } else {
            // qFail records the failure but does not leave the test. Closing the unexpected window
            // lets the blocked call return, so the run goes on instead of hanging.
            QTest::qFail("expected modal window did not open", __FILE__, __LINE__);
            if (modal)
                modal->close();
        }
    });
    poll->start();
}

// ---- the device hub: server mode and velmora-hub, one table of requests and replies ----

const QString kAppTel = QStringLiteral("01012345678");

// The rows the device session works on: staff 5 with password 123456, partner 7 (the phones'
// order 20240305/1 in picking, one line of 30 pieces to pick), partner 8 for a PDA order,
// two goods items; and this PC's receipt printer, the device layer on a file.
void addDeviceRows(Database& db, const QString& receipt)
{
    using namespace velmora::test;
    addStaff(db, 5, QStringLiteral("홍길동"), QStringLiteral("123456"), QStringLiteral("010-1111-2222"));
    addPartner(db, {.srl = 7, .company = QStringLiteral("가나상회"), .tel = kAppTel, .level = 75});
    addPartner(
        db,
        {.srl = 8, .company = QStringLiteral("다라상회"), .tel = QStringLiteral("0318888888"), .level = 75});
    addDeviceGoods(db);
    // The order and its single line are written straight into the pending tables, already in
    // picking, so the phone can list it without an earlier step. Sale number 1 is what the later
    // check in sale_master looks for.
    db.ExecCommand(
        QStringLiteral(R"(INSERT INTO "sale_master_tmp" (regdate, sale_no, member_srl, delivery_state,
        delivery_no) VALUES ('20240305', 1, 7, 2, 1))"));
    db.ExecCommand(QStringLiteral(R"(INSERT INTO "sale_detail_tmp" (regdate, sale_no, goods_srl, goods_name,
        box_in_ea, ball_in_ea, order_quantity, delivery_state) VALUES ('20240305', 1, 1, '새우깡', 24, 6, 30, 1))"));
    // The row is keyed by this PC's id. A hub running under another workstation id would not find
    // a printer here.
    db.ExecCommand(
        QStringLiteral(R"(INSERT INTO "Tsystem_setup" (setup_part, setup_srl, setup_key1, setup_key2,
        setup_key3, setup_key4) VALUES ('billprint', :vpc, 'COM1', 'br115200', 'OPOS', '0'))"),
        {{"vpc", kPc}});
    // Bytes left by an earlier run would let the receipt check pass without a print. A file that
    // does not exist makes remove return false, which does not matter.
    QFile(receipt).remove();
}

// One step of the session. The kind selects the connection, and an empty reply list means the hub
// has to stay silent, not that the reply is ignored.
struct Exchange
{
    DeviceKind kind;
    QString request; // empty: only what the hub sends by itself
    QStringList replies;
};

// A PDA, a picking phone and the picking system, one after the other.
const QList<Exchange>& deviceSession()
{
    using K = DeviceKind;
    // The order is part of the test, since each step builds on what the earlier ones left.
    // Searches before the login are refused, and after staff 5 logs in, a request naming staff 6
    // is refused too. The 30 pieces come back to the phone as 1 box, 1 ball and 0 pieces: 24 + 6 =
    // 30. Sending the picked line makes the hub tell the picking system with STS0013, completing
    // the order brings STS0010, and the phone's order list is empty afterwards.
    static const QList<Exchange> session{
        {K::Pda, QStringLiteral("OUTPS0000|5^x$"), {QStringLiteral("OUTS0000^OK$")}},
        {K::Pda, QStringLiteral("OUTPS0007|5^깡|goodsname$"), {QStringLiteral("OUTS0007^NO$")}},
        {K::Pda, QStringLiteral("OUTPS0001|0^123456$"), {QStringLiteral("OUTS0001^OK|4|홍길동$")}},
        {K::Pda, QStringLiteral("OUTPS0007|6^깡|goodsname$"), {QStringLiteral("OUTS0007^NO$")}},
        {K::Pda,
         QStringLiteral("OUTPS0007|5^깡|goodsname$"),
         {QStringLiteral("OUTS0007|goodsname^2|감자깡|120g|개|0|||0||0|0|0|x|x|ea"
                         "^1|새우깡|120g|개|0|8801||6||24|0|0|x|x|ea$")}},
        {K::Pda,
         QStringLiteral("OUTPS0005|5|8|0|홍길동^2|감자깡|120g|개|x|3|0|0|x|0|1$"),
         {QStringLiteral("OUTS0005|8^OK$")}},
        {K::Pda, QStringLiteral("OUTPS0008|5^x$"), {}},
        {K::Smp, QStringLiteral("SMPL0004^x$"), {QStringLiteral("SMPS0004^NO$")}},
        {K::Smp, QStringLiteral("SMPL0001^123456$"), {QStringLiteral("SMPS0001^OK|5|홍길동$")}},
        {K::Smp,
         QStringLiteral("SMPL0004^x$"),
         {QStringLiteral("SMPS0004^1|7|가나상회|01012345678|20240305|1|0|1$")}},
        {K::Smp,
         QStringLiteral("SMPL0002^7|0|99$"),
         {QStringLiteral("SMPS0002|20240305|1|7^1|새우깡|1|1|0|24|6|0|0|x|1$")}},
        {K::Smp,
         QStringLiteral("SMPL0003|7|20240305|1|6|김철수^1|1|1|0|1|1|0|24|6|900$"),
         {QStringLiteral("SMPS0003^NO$")}},
        {K::Smp,
         QStringLiteral("SMPL0003|7|20240305|1|5|홍길동^1|1|1|0|1|1|0|24|6|900$"),
         {QStringLiteral("SMPS0003^OK$")}},
        {K::Picking, {}, {QStringLiteral("STS0013|7|20240305|1^OK|1$")}},
        {K::Smp, QStringLiteral("SMPL0020|7|20240305|1^0|0$"), {QStringLiteral("SMPS0020^OK$")}},
        {K::Smp,
         QStringLiteral("SMPL0010|7|20240305|1|5|홍길동^x$"),
         {QStringLiteral("SMPS0010|7|20240305|1^OK$")}},
        {K::Picking, {}, {QStringLiteral("STS0010^OK$")}},
        {K::Smp, QStringLiteral("SMPL0004^x$"), {QStringLiteral("SMPS0004^$")}},
        {K::Smp, QStringLiteral("SMPL0030|7|20240305|1^0|0$"), {QStringLiteral("SMPS0030^OK$")}},
    };
    return session;
}

// Takes the port as a function so that the same session runs against a window's hub and against
// the separate process. The three connections stay open throughout, because the logins made early
// in the table have to hold for the later requests.
void runDeviceSession(const std::function<quint16(DeviceKind)>& port)
{
    auto pda = ConnectedClient(port(DeviceKind::Pda));
    auto phone = ConnectedClient(port(DeviceKind::Smp));
    auto picking = ConnectedClient(port(DeviceKind::Picking));
    const std::map<DeviceKind, TestClient*> clients{
        {DeviceKind::Pda, pda.get()}, {DeviceKind::Smp, phone.get()}, {DeviceKind::Picking, picking.get()}};
    std::map<TestClient*, int> matched; // what the hub sends by itself may be there already
    for (const Exchange& e : deviceSession()) {
        TestClient* c = clients.at(e.kind);
        // Counts the replies already accounted for on this connection. The picking system's first
        // step starts at 0 and waits for 1 reply, its second starts at 1 and waits for 2, however
        // early they arrived. The map creates a missing entry as 0.
        const int before = matched[c];
        if (!e.request.isEmpty())
            c->send(e.request);
        // Silence is checked by seeing that the reply count does not move from where the earlier
        // steps left it.
        if (e.replies.isEmpty()) {
            QVERIFY2(c->staysAt(before), qPrintable(e.request));
            continue;
        }
        // Waits for a number of replies, not for their text. When the time runs out, the message
        // lists what did arrive, which shows a missing reply apart from a wrong one.
        QVERIFY2(c->waitForReplies(before + int(e.replies.size()), 15000),
                 qPrintable(e.replies.first() + QStringLiteral(" awaited; came: ") +
                            c->replies().mid(before).join(u' ')));
        // Compares just this step's slice. A message the hub sends on its own for a later step may
        // already follow it in the list.
        QCOMPARE(c->replies().mid(before, e.replies.size()), e.replies);
        matched[c] = before + int(e.replies.size());
    }
}

// The order board as the program mounts it on the main window.
OrderBoard* mountBoard(Tmainf& m)
{
    auto* board = new OrderBoard(m.station());
    board->adoptMainControls(m.cbxweekend, m.btnrefresh, m.orderActions());
    m.setBoardWidget(board);
    m.setBoardListener(&board->listener());
    board->setPicking(&m.picking());
    // A lambda because FormClear needs an argument the signal does not carry. The board is the
    // context object, so the connection ends with the board.
    QObject::connect(&m, &Tmainf::boardFiltersRequested, board,
                     [board] { board->FormClear(QStringLiteral("1")); });
    QObject::connect(&m, &Tmainf::refreshRequested, board, &OrderBoard::Refresh);
    QObject::connect(&m, &Tmainf::boardClearRequested, board, &OrderBoard::ClearBoard);
    return board;
}

// Stands in for the status board and counts how often it is told to reload. The picking desk
// receives a plain pointer to it, so it has to be declared before the window that uses it.
class CountingPickingBoard : public PickingBoardView
{
public:
    void PickingState() override { ++reloads; }
    void PickingFixOK(const QString&, const QString&, const QString&) override {}
    int reloads = 0;
};

// One line of the hub's log: its time first.
bool logged(const QString& log, const QString& pattern)
{
    // The pattern is a regular expression, so callers escape dots and parentheses. It is tied to
    // the start of a log line by the timestamp, as in 2024-03-05 09:00:00.123 velmora-hub: and
    // then the text, but it is open at the end: a longer line with the same beginning matches as
    // well.
    return QRegularExpression(
               QStringLiteral("(^|\\n)\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} velmora-hub: ") +
               pattern)
        .match(log)
        .hasMatch();
}

} // namespace

// Every test slot builds its own fixture, so no rows, settings or dialogs carry over and the slots
// can run alone or in any order. Slots ending in _data supply the rows for the slot of the same
// name.
class TestMainWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startsOnAnEmptyDatabase()
    {
        MainFixture f;
        f.writeSettings(QStringLiteral("S"));
        f.addShop();
        // Adds up the rows of the three tables that startup fills with defaults. One sum is enough
        // to show that the second start on the same database adds nothing: it is 7 after both.
        const QString defaults = QStringLiteral(R"(SELECT (SELECT COUNT(*) FROM "maker") +
            (SELECT COUNT(*) FROM "member_group") + (SELECT COUNT(*) FROM "Tsystem_setup"))");
        {
            auto m = f.make();
            QCOMPARE(m->windowTitle(), QStringLiteral("Velmora 물류 전산화 시스템1.0.0.12"));
            // The window takes ownership of the splash and drops it during FormShow, which is why
            // splash() is null below.
            m->setSplash(std::make_unique<Tsplashf>());
            m->FormShow();
            QVERIFY(f.dialogs.shown.isEmpty());
            QVERIFY(m->startupCompleted());
            QVERIFY(!m->finished());
            QVERIFY(!m->splash());
            // Startup leaves the window disabled and the one-second timer running; the timer's
            // tick is what opens the login.
            QVERIFY(!m->isEnabled());
            QVERIFY(m->Timer1->isActive());
            QCOMPARE(m->Timer1->interval(), 1000);
            const Station& st = m->station();
            QCOMPARE(st.WorkstationId, kPc);
            QCOMPARE(st.ShopTel, QStringLiteral("02-123-4567"));
            QCOMPARE(st.QuietClose, QStringLiteral("F"));
            QCOMPARE(st.UpdateState, QStringLiteral("N"));
            // Three settings are joined into one string so that one comparison covers them; a
            // failure shows all three values together.
            QCOMPARE(st.BillPort + st.BillExtraLines + st.A4Preview, QStringLiteral("없음0사용안함"));
            QCOMPARE(st.LabelUse + st.LabelWidth + st.LabelHeight, QStringLiteral("N8040"));
            QCOMPARE(m->cbxweekend->count(), 7);
            // Qt numbers the days from Monday 1 to Sunday 7, while the list begins with Sunday.
            // The remainder turns Sunday's 7 into 0 and leaves the others alone: Wednesday stays
            // 3.
            QCOMPARE(m->cbxweekend->currentIndex(), QDate::currentDate().dayOfWeek() % 7);
            QCOMPARE(m->cbxweekend->itemText(0), QStringLiteral("일요일"));
            QCOMPARE(f.count(defaults), 7);
        }
        auto again = f.make();
        again->FormShow();
        QVERIFY(again->startupCompleted());
        QCOMPARE(f.count(defaults), 7);
    }

    void stationModes_data()
    {
        // Server mode needs an S once surrounding blanks are gone. An empty value counts as
        // client, so a settings file without a choice never opens the device ports.
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("server");
        QTest::newRow("server") << "S" << true;
        QTest::newRow("client") << "C" << false;
        QTest::newRow("empty is client") << "" << false;
        QTest::newRow("blanks around S") << " S " << true;
    }
    void stationModes()
    {
        QFETCH(QString, mode);
        QFETCH(bool, server);
        MainFixture f;
        f.writeSettings(mode);
        f.addShop();
        // The row is present in every mode. That makes the empty address in server mode a result
        // of the mode and not of missing data.
        f.exec(
            R"(INSERT INTO "Tsystem_setup" (setup_part, setup_srl, setup_key1, setup_key2)
               VALUES ('outserverip', '0', '10.9.8.7', '7001'))");
        auto m = f.make();
        bool opened = false;
        m->setPickingBoardOpener([&] { opened = true; });
        m->FormShow();
        QVERIFY(m->startupCompleted());
        QCOMPARE(m->hubListening(), server);
        // a client of a shared database has the status board too (the hub may be a server of its own)
        QCOMPARE(m->btnpickingstate->isHidden(), !server && !usingPostgres());
        QCOMPARE(m->station().TmsServerAddress, server ? QString() : QStringLiteral("10.9.8.7"));
        // a client keeps the TMS link; its lamp shows, red until the link is up
        QCOMPARE(m->tmsLink().TMSTimer().isActive(), !server);
        // isHidden reads the widget's own flag, so it gives the right answer although the window
        // is not on screen. isVisible would be false for every child here.
        QCOMPARE(m->LedTMSServer->isHidden(), server);
        QCOMPARE(m->lblledtmsserver->isHidden(), server);
        QCOMPARE(m->lblledtmsserver->text(), QStringLiteral("서버연결"));
        QVERIFY(m->LedTMSServer->styleSheet().contains(QStringLiteral("#e02020")));
        // Nobody is logged in, so this closes without a question. The link's timer has to stop
        // with it, otherwise it would go on trying to reach the TMS server after the window has
        // ended.
        m->close();
        QVERIFY(!m->tmsLink().TMSTimer().isActive());
        if (server) {
            m->btnpickingstateClick();
            QVERIFY(opened);
            QCOMPARE(m->station().PickingBoardOpen, QStringLiteral("1"));
        }
    }

    void busyDevicePortIsReportedAndTheOthersServe()
    {
        QTcpServer taken;
        // The system picks the number and this socket keeps it, so the conflict is certain on any
        // machine. The port is handed over in the first place, the PDA's; the other three are left
        // to the system.
        QVERIFY(taken.listen(QHostAddress::Any, 0));
        MainFixture f;
        f.writeSettings(QStringLiteral("S"));
        f.addShop();
        auto m = f.make(true, {taken.serverPort(), 0, 0, 0});
        m->FormShow();
        QVERIFY(m->startupCompleted());
        // A port in use gives one message and does not end startup. The phones' app port below is
        // open while the PDA port is not.
        QCOMPARE(f.dialogs.shown.size(), 1);
        QCOMPARE(f.dialogs.shown[0].caption, QStringLiteral("장치 포트"));
        QVERIFY(f.dialogs.shown[0].text.startsWith(
            QStringLiteral("장치 포트 %1을 열 수 없습니다.").arg(taken.serverPort())));
        QVERIFY(m->hub().isListening(DeviceHub::Kind::Smpo));
        QVERIFY(!m->hub().isListening(DeviceHub::Kind::Pda));
    }

    // Without the code page converter every reply and receipt line would be empty bytes:
    // the hub serves no device, nothing prints, and the user is told why.
    void missingCodePageServesNoDeviceAndPrintsNothing()
    {
        MainFixture f;
        f.writeSettings(QStringLiteral("S"));
        f.addShop();
        // Replaces the real check. It has to be set before make, which copies it into the window's
        // options.
        f.codePageAvailable = [] { return false; };
        auto m = f.make();
        m->FormShow();
        QVERIFY(m->startupCompleted());
        QCOMPARE(f.dialogs.shown.size(), 1);
        QCOMPARE(f.dialogs.shown[0].caption, QStringLiteral("코드 페이지"));
        QVERIFY(f.dialogs.shown[0].text.startsWith(
            QStringLiteral("코드 페이지 949(windows-949) 변환기를 찾을 수 없습니다.")));
        for (auto kind :
             {DeviceHub::Kind::Pda, DeviceHub::Kind::Picking, DeviceHub::Kind::Smp, DeviceHub::Kind::Smpo})
            QVERIFY(!m->hub().isListening(kind));
        auto printer = std::make_unique<CapturingPosPrinter>();
        // The raw pointer is taken before ownership moves to the station's printers, so the test
        // can still look at what was captured. It is valid while the station keeps this printer.
        CapturingPosPrinter* device = printer.get();
        m->station().printers->setPosPrinter(std::move(printer));
        // Output and port are set so that the refusal cannot come from the default, which is no
        // printer port at all.
        m->station().BillOutput = QStringLiteral("OPOS");
        m->station().BillPort = QStringLiteral("COM1");
        BillRequest request;
        request.memberSrl = 1;
        request.regdate = QStringLiteral("20240105");
        request.saleNo = 1;
        QVERIFY(!RouteBillPrint(m->station(), request));
        QVERIFY(device->data.isEmpty());

        // the real check finds the converter here
        MainFixture ok;
        ok.writeSettings(QStringLiteral("S"));
        ok.addShop();
        auto served = ok.make();
        served->FormShow();
        QVERIFY(ok.dialogs.shown.isEmpty());
        QVERIFY(served->hub().isListening(DeviceHub::Kind::Pda));
        QVERIFY(served->station().CodePageReady);
    }

    // The connection cap per device port is a setting, 1,000 when the file names none.
    void deviceConnectionCapComesFromTheSettings()
    {
        MainFixture f;
        f.writeSettings(QStringLiteral("S"));
        f.addShop();
        QCOMPARE(f.make()->settings().deviceMaxConnections, 1000);
        // The temporary object writes the value out at the end of this statement, before the next
        // window reads the file.
        QSettings(f.settingsPath, QSettings::IniFormat).setValue(QStringLiteral("DEVICES/MaxConnections"), 2);
        auto m = f.make();
        QCOMPARE(m->settings().deviceMaxConnections, 2);
        m->FormShow();
        QVERIFY(m->hub().isListening(DeviceHub::Kind::Smpo));
        std::vector<std::unique_ptr<QTcpSocket>> apps;
        // The connection is made by the operating system before the hub decides anything, so
        // waitForConnected succeeds for the third socket as well. With the cap at 2 the hub then
        // closes that one, which shows once the event loop runs, and leaves the first two alone.
        for (int i = 0; i < 3; ++i) {
            apps.push_back(std::make_unique<QTcpSocket>());
            apps.back()->connectToHost(QHostAddress::LocalHost, m->hub().port(DeviceHub::Kind::Smpo));
            QVERIFY(apps.back()->waitForConnected(5000));
        }
        QTRY_COMPARE(apps[2]->state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(apps[0]->state(), QAbstractSocket::ConnectedState);
        QCOMPARE(apps[1]->state(), QAbstractSocket::ConnectedState);
    }

    // Without the shop row startup stops before any device port opens and without telling the
    // user. The finished flag is the sign the caller has to look at.
    void missingShopRowEndsQuietly()
    {
        MainFixture f;
        f.writeSettings(QStringLiteral("S"));
        auto m = f.make();
        m->FormShow();
        QVERIFY(m->finished());
        QVERIFY(!m->startupCompleted());
        QVERIFY(!m->hubListening());
        QVERIFY(f.dialogs.shown.isEmpty());
    }

    void unreachableDatabaseEnds()
    {
        MainFixture f;
        f.writeSettings(QStringLiteral("C")); // names a database file that is not there
        auto m = f.make(false);
        m->FormShow();
        QVERIFY(m->finished());
        QCOMPARE(f.dialogs.shown.size(), 1);
        QCOMPARE(f.dialogs.shown[0].caption, QStringLiteral("연결실패"));
        QCOMPARE(f.dialogs.shown[0].type, 3);
        QCOMPARE(f.dialogs.shown[0].text,
                 QStringLiteral("데이터 서버와 연결할 수 없습니다!\r데이터 서버 상태를 확인 바랍니다!"));
        // SQLite creates a missing database file when it opens one. Startup must not leave such an
        // empty file behind, or the next start would find a database without tables.
        QVERIFY(!QFile::exists(f.dir.filePath(QStringLiteral("not-there.sqlite"))));
    }

    void failedDefaultRowsEnd()
    {
        MainFixture f;
        f.writeSettings(QStringLiteral("C"));
        f.addShop();
        // Dropped after the shop row is in place, so startup passes the shop check and fails at
        // the default rows.
        f.exec(R"(DROP TABLE "Tsystem_setup")");
        auto m = f.make();
        m->FormShow();
        QVERIFY(m->finished());
        QCOMPARE(f.dialogs.shown.size(), 1);
        QCOMPARE(f.dialogs.shown[0].caption, QStringLiteral("자동설정"));
        QCOMPARE(f.dialogs.shown[0].type, 3);
        QCOMPARE(f.dialogs.shown[0].text,
                 QStringLiteral("데이터 자동추가 설정에 실패하였습니다!\r다시 실행하세요!3"));
    }

    void serverAddressAskedWhenMissing()
    {
        MainFixture f; // no settings file at all
        auto m = f.make(false);
        QCOMPARE(m->windowTitle(), QStringLiteral("Velmora 물류 전산화 시스템"));
        QString keysWhenShown;
        // Armed before FormShow, which blocks in this dialog until the button is clicked.
        whenModal<Tserveripf>([&](Tserveripf& w) {
            // Read while the dialog is still open, to show that startup writes both keys with
            // empty values before the user answers. The expected text therefore ends at the equals
            // sign: two key names, then two empty strings.
            QSettings s(f.settingsPath, QSettings::IniFormat);
            keysWhenShown = s.allKeys().join(u',') + u'=' +
                            s.value(QStringLiteral("SERVER_IP/IP")).toString() +
                            s.value(QStringLiteral("Type/S_C")).toString();
            w.txtip->setText(QStringLiteral(" 10.1.2.3 "));
            w.btnokClick();
        });
        m->FormShow();
        QCOMPARE(keysWhenShown, QStringLiteral("SERVER_IP/IP,Type/S_C="));
        // Saving an address does not continue the startup; the window finishes and the new
        // settings count from the next start. The blanks typed around the address are gone and the
        // mode has become C.
        QVERIFY(m->finished());
        QVERIFY(f.dialogs.shown.isEmpty());
        QSettings s(f.settingsPath, QSettings::IniFormat);
        QCOMPARE(s.value(QStringLiteral("SERVER_IP/IP")).toString(), QStringLiteral("10.1.2.3"));
        QCOMPARE(s.value(QStringLiteral("Type/S_C")).toString(), QStringLiteral("C"));
    }

    void loginPromptEnablesTheWindow()
    {
        MainFixture f;
        f.writeSettings(QStringLiteral("C"));
        f.addShop();
        f.addStaff(5, QStringLiteral("123456"));
        auto m = f.make();
        m->FormShow();
        // The handler is armed first, because the tick below is called directly instead of waiting
        // a second and does not return until the login window has closed.
        whenModal<Tloginf>([](Tloginf& w) {
            w.txtpassword->setText(QStringLiteral("123456"));
            w.btnokClick();
        });
        m->Timer1Timer();
        QCOMPARE(m->station().LoggedIn, QStringLiteral("Y"));
        QVERIFY(m->isEnabled());
        QVERIFY(!m->Timer1->isActive());
        m->Timer1Timer(); // logged in: the tick does nothing
        QCOMPARE(f.logRows("TMS 로그인"), 1);
    }

    // Orders and receivables show only to a logged-in staff member: not behind the login
    // dialog, and no longer after the logout.
    void boardShowsOnlyWhileLoggedIn()
    {
        MainFixture f;
        f.writeSettings(QStringLiteral("C"));
        f.addShop();
        f.addStaff(5, QStringLiteral("1234"));
        velmora::test::addPartner(f.t.db(), {.srl = 9,
                                             .company = QStringLiteral("마바상회"),
                                             .tel = QStringLiteral("0319999999"),
                                             .totalTab = 422300});
        // The board is filtered by weekday, starting on today's. Marking the partner for all seven
        // days keeps the order on the board whatever day the test runs.
        f.exec(
            R"(UPDATE "member" SET monday_week = 1, tuesday_week = 1, wednesday_week = 1, thursday_week = 1,
                  friday_week = 1, saturday_week = 1, sunday_week = 1)");
        f.exec(R"(INSERT INTO "sale_master_tmp" (regdate, regtime, sale_no, sale_name, member_srl, sale_price,
                  delivery_state, order_type) VALUES ('20240305', '090000', 2, '신라면', 9, 10000, 1, 2))");
        auto m = f.make();
        OrderBoard* board = mountBoard(*m);
        const GridModel& orders = board->masterModel(1);
        auto listed = [&] { return orders.cell(MasterCol::Company, orders.firstDataRow()); };
        m->FormShow();
        QVERIFY(m->startupCompleted());
        QCOMPARE(listed(), QString());
        QCOMPARE(board->lbltotaltab->text(), QStringLiteral("0"));
        // Refresh before the login must load nothing, so the rule is kept by the board's loading
        // and does not depend on the window being disabled.
        m->btnrefreshClick();
        QCOMPARE(listed(), QString());

        whenModal<Tloginf>([](Tloginf& w) {
            w.txtpassword->setText(QStringLiteral("1234"));
            w.btnokClick();
        });
        // The successful login fills the board by itself; no refresh is called here.
        m->Timer1Timer();
        QCOMPARE(m->station().LoggedIn, QStringLiteral("Y"));
        QCOMPARE(listed(), QStringLiteral("마바상회"));
        QCOMPARE(board->lbltotaltab->text(), QStringLiteral("422,300"));

        // Answer 1 confirms the closing question. The window and its models still exist
        // afterwards, so the checks below read cells that were really cleared.
        f.dialogs.answers.enqueue(1);
        QVERIFY(m->close());
        QCOMPARE(f.logRows("TMS 로그아웃"), 1);
        QCOMPARE(listed(), QString());
        QCOMPARE(board->lbltotaltab->text(), QStringLiteral("0"));
        QCOMPARE(board->detailModel().cell(1, board->detailModel().firstDataRow()), QString());
    }

    void cancelledLoginEndsWithoutQuestion()
    {
        MainFixture f;
        f.writeSettings(QStringLiteral("C"));
        f.addShop();
        auto m = f.make();
        m->FormShow();
        // Cancelling ends the program without the closing question, since nobody is logged in, and
        // writes no log row.
        whenModal<Tloginf>([](Tloginf& w) { w.btncancelClick(); });
        m->Timer1Timer();
        QVERIFY(m->finished());
        QVERIFY(f.dialogs.shown.isEmpty());
        QCOMPARE(f.count(QStringLiteral(R"(SELECT COUNT(*) FROM "TLogin_Log")")), 0);
    }

    void closeAsksAndLogsOut()
    {
        MainFixture f;
        auto m = f.loggedIn();
        // Pinned after the login, so the login row keeps the ordinary time and the logout row
        // alone carries 20110304 and 183000. The count at the end finds the logout by that time.
        f.t.db().pinClock(QDateTime(QDate(2011, 3, 4), QTime(18, 30, 0)));

        // Answer 2 declines. The close event is refused, the window stays unfinished and no logout
        // row may exist yet.
        f.dialogs.answers.enqueue(2);
        QVERIFY(!m->close());
        QVERIFY(!m->finished());
        QCOMPARE(f.dialogs.shown.size(), 1);
        QCOMPARE(f.dialogs.shown[0].caption, QStringLiteral("종료확인"));
        QCOMPARE(f.dialogs.shown[0].type, 4);
        QCOMPARE(f.dialogs.shown[0].text, QStringLiteral("프로그램을 종료하시겠습니까?"));
        QCOMPARE(f.logRows("TMS 로그아웃"), 0);

        f.dialogs.answers.enqueue(1);
        QVERIFY(m->close());
        QVERIFY(m->finished());
        // Closing the window closes the connection it was given, here the fixture's own. Queries
        // after this point have to use a second connection, as count and logRows do.
        QVERIFY(!f.t.db().isOpen());
        QCOMPARE(f.logRows("TMS 로그아웃"), 1);
        QCOMPARE(f.count(QStringLiteral(R"(SELECT COUNT(*) FROM "TLogin_Log" WHERE regdate = '20110304'
                                          AND regtime = '183000' AND officeman_srl = 5 AND login_type = 0)")),
                 1);
    }

    void closeBeforeLoginIsQuiet()
    {
        MainFixture f;
        f.writeSettings(QStringLiteral("C"));
        f.addShop();
        auto m = f.make();
        m->FormShow();
        QVERIFY(m->close());
        QVERIFY(m->finished());
        QVERIFY(f.dialogs.shown.isEmpty());
        QCOMPARE(f.count(QStringLiteral(R"(SELECT COUNT(*) FROM "TLogin_Log")")), 0);
    }

    void lostLogoutRowStillCloses()
    {
        MainFixture f;
        auto m = f.loggedIn();
        // Makes writing the logout row fail. The close has to go through all the same and must not
        // leave the failed write's transaction open.
        f.exec(R"(DROP TABLE "TLogin_Log")");
        QVERIFY(m->close());
        QVERIFY(m->finished());
        QVERIFY(!f.t.db().inTransaction());
    }

    void terminationClosesAsConfirmed()
    {
        MainFixture f;
        auto m = f.loggedIn();
        // Goes the same way as a confirmed close but puts no question, as nobody may be there to
        // answer it. The logout row is still written.
        m->TerminateRequested();
        QVERIFY(m->finished());
        QVERIFY(f.dialogs.shown.isEmpty());
        QCOMPARE(f.logRows("TMS 로그아웃"), 1);
    }

    // The same PDA and phone session gets the same replies from the office program's
    // server mode and from velmora-hub, and does the same: the PDA's order stored, the
    // phone's order confirmed, its sheet printed on this PC's receipt printer.
    void deviceSessionIsTheSameOnBothHubs_data()
    {
        QTest::addColumn<bool>("program");
        QTest::newRow("server mode") << false;
        QTest::newRow("velmora-hub") << true;
    }
    void deviceSessionIsTheSameOnBothHubs()
    {
        QFETCH(bool, program);
        MainFixture f;
        Database& db = f.t.db();
        const QString receipt = f.dir.filePath(QStringLiteral("receipt.bin"));
        f.writeSettings(QStringLiteral("S"));
        QSettings(f.settingsPath, QSettings::IniFormat).setValue(QStringLiteral("PRINTER/Velmora1"), receipt);
        f.addShop();
        addDeviceRows(db, receipt);
        std::unique_ptr<Tmainf> m;
        std::unique_ptr<HubProcess> hub;
        std::function<quint16(DeviceKind)> port;
        if (program) {
            hub = std::make_unique<HubProcess>(f.t.config());
            // The separate process has no window to take a workstation from, so its settings name
            // this PC. That selects the same billprint row, and the printer path below sends the
            // output to the same file.
            hub->set(QStringLiteral("HUB/Workstation"), kPc);
            hub->set(QStringLiteral("PRINTER/Velmora1"), receipt);
            QVERIFY2(hub->start(), qPrintable(hub->log()));
            port = [&](DeviceKind kind) { return hub->port(kind); };
        } else {
            // Staff 6 logs in at the office window, while the devices use staff 5. The phone's
            // request in the name of 6 is still refused in this variant, although 6 exists and is
            // logged in here: what counts is the login on the phone's own connection.
            f.addStaff(6, QStringLiteral("567890"));
            m = f.make();
            m->FormShow();
            QVERIFY(m->hubListening());
            QCOMPARE(LoginStaff(m->station(), QStringLiteral("567890")), LoginOutcome::LoggedIn);
            port = [&](DeviceKind kind) { return m->hub().port(kind); };
        }
        runDeviceSession(port);
        // A failed check inside the helper returns from the helper alone, so the caller has to ask
        // and stop here.
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(f.count(QStringLiteral(R"(SELECT COUNT(*) FROM "sale_master_tmp" WHERE member_srl = 8)")),
                 1);
        QCOMPARE(f.count(QStringLiteral(R"(SELECT COUNT(*) FROM "sale_master" WHERE sale_no = 1)")), 1);
        QFile sheet(receipt);
        QVERIFY(sheet.open(QIODevice::ReadOnly));
        QVERIFY(sheet.readAll().contains(QByteArray("\xB0\xA1\xB3\xAA\xBB\xF3\xC8\xB8"))); // 가나상회
        if (!program)
            return;
        // The process is ended before its log is read, so the lines written while the connections
        // close are in it too.
        QCOMPARE(hub->terminate(), 0);
        const QString log = hub->log();
        // The pattern ends with a line break on purpose. The line for a closed connection begins
        // with the same words and goes on with closed, and must not count as the opening one.
        QVERIFY2(logged(log, QStringLiteral("connection from 127\\.0\\.0\\.1:\\d+ on the PDA port \\d+\n")),
                 qPrintable(log));
        QVERIFY2(logged(log, QStringLiteral("login of 5 from 127\\.0\\.0\\.1:\\d+ on the phone port")),
                 qPrintable(log));
        QVERIFY2(logged(log, QStringLiteral("print of order 20240305/1 for a phone: printed")),
                 qPrintable(log));
        QVERIFY2(
            logged(log, QStringLiteral(
                            "connection from 127\\.0\\.0\\.1:\\d+ on the picking system port \\d+ closed")),
            qPrintable(log));
    }

    // SIGTERM: the devices hear goodbye, the logged-in PDA and phone get their logout rows,
    // and nothing a device sends afterwards is handled.
    void hubProgramSaysGoodbyeOnSigterm()
    {
        MainFixture f;
        f.addShop();
        addDeviceRows(f.t.db(), f.dir.filePath(QStringLiteral("receipt.bin")));
        HubProcess hub(f.t.config());
        QVERIFY2(hub.start(), qPrintable(hub.log()));
        auto pda = ConnectedClient(hub.port(DeviceKind::Pda));
        auto phone = ConnectedClient(hub.port(DeviceKind::Smp));
        auto app = ConnectedClient(hub.port(DeviceKind::Smpo));
        pda->send(QStringLiteral("OUTPS0001|0^123456$"));
        phone->send(QStringLiteral("SMPL0001^123456$"));
        app->send(QStringLiteral("SMPOL0000^x$"));
        // Waiting for the first replies makes sure both logins are complete before the signal;
        // otherwise there might be no logout to record.
        QVERIFY(pda->waitForReplies(1) && phone->waitForReplies(1) && app->waitForReplies(1));

        // terminate only sends the signal and returns, so the goodbyes can be read while the
        // process is stopping. Its end is awaited further down.
        hub.process.terminate();
        QVERIFY(pda->waitForReplies(2));
        QCOMPARE(pda->replies().last(), QStringLiteral("OUTPS8888^OK$"));
        QVERIFY(phone->waitForReplies(2));
        QCOMPARE(phone->replies().last(), QStringLiteral("SMPS9999^OK$"));
        QVERIFY(app->waitForReplies(2));
        QCOMPARE(app->replies().last(), QStringLiteral("SMPS9999^OK$"));
        // The same text stores an order in the shared device session. Here it arrives after the
        // goodbye, so no row for partner 8 may appear and no further reply may come.
        pda->send(QStringLiteral("OUTPS0005|5|8|0|홍길동^2|감자깡|120g|개|x|3|0|0|x|0|1$"));
        QCOMPARE(hub.waitForEnd(), 0);
        QVERIFY(pda->staysAt(2));
        QCOMPARE(f.count(QStringLiteral(R"(SELECT COUNT(*) FROM "sale_master_tmp" WHERE member_srl = 8)")),
                 0);
        // The PDA and the phone get a logout row each. The third connection never logged in and
        // gets just the goodbye.
        QCOMPARE(f.logRows("PDA 출고 접속 종료:010-1111-2222"), 1);
        QCOMPARE(f.logRows("스마트폰 접속종료:010-1111-2222"), 1);
        QVERIFY2(logged(hub.log(), QStringLiteral("signal 15 received, stopping")), qPrintable(hub.log()));
    }

    // A second hub on the same ports says why and ends; the first serves on.
    void secondHubOnTheSamePortsEnds()
    {
        MainFixture f;
        f.addShop();
        HubProcess first(f.t.config());
        QVERIFY2(first.start(), qPrintable(first.log()));
        HubProcess second(f.t.config());
        // The two arrays run in parallel: the key at an index names the setting for the device
        // kind at the same index. Reordering one means reordering the other.
        const char* keys[] = {"HUB/PdaPort", "HUB/PickingPort", "HUB/PhonePort", "HUB/AppPort"};
        const DeviceKind kinds[] = {DeviceKind::Pda, DeviceKind::Picking, DeviceKind::Smp, DeviceKind::Smpo};
        for (int i = 0; i < 4; ++i)
            second.set(QLatin1String(keys[i]), QString::number(first.port(kinds[i])));
        // Start reports failure and the process ends with exit code 1. The message names the ports
        // in the order PDA, picking, phone, app, and the hub opens nothing at all instead of
        // serving part of the devices.
        QVERIFY(!second.start());
        QCOMPARE(second.waitForEnd(), 1);
        QVERIFY2(logged(second.log(),
                        QStringLiteral("cannot listen on port %1, %2, %3, %4 \\(.*\\): another hub or "
                                       "program is listening there; nothing is served")
                            .arg(first.port(DeviceKind::Pda))
                            .arg(first.port(DeviceKind::Picking))
                            .arg(first.port(DeviceKind::Smp))
                            .arg(first.port(DeviceKind::Smpo))),
                 qPrintable(second.log()));
        auto pda = ConnectedClient(first.port(DeviceKind::Pda));
        pda->send(QStringLiteral("OUTPS0000|5^x$"));
        QVERIFY(pda->waitForReplies(1));
        QCOMPARE(first.terminate(), 0);
    }

    // An office PC in client mode and velmora-hub on one PostgreSQL database: the app's
    // order shows on the board without Refresh, the phone's completed order is confirmed
    // by the hub with no window, and this PC's picking send reaches the picking system.
    void clientBoardFollowsTheHubProgram()
    {
        if (!usingPostgres())
            QSKIP("live boards are PostgreSQL's notifications");
        MainFixture f;
        Database& db = f.t.db();
        f.writeSettings(QStringLiteral("C"));
        f.addShop();
        f.addStaff(6, QStringLiteral("567890"));
        {
            using namespace velmora::test;
            addStaff(db, 5, QStringLiteral("홍길동"), QStringLiteral("123456"),
                     QStringLiteral("010-1111-2222"));
            addPartner(db, {.srl = 7,
                            .company = QStringLiteral("가나상회"),
                            .tel = kAppTel,
                            .password = hashPassword(QStringLiteral("pw")),
                            .level = 75});
            addPartner(db, {.srl = 9,
                            .company = QStringLiteral("마바상회"),
                            .tel = QStringLiteral("0319999999"),
                            .level = 75,
                            .totalTab = 50000});
            addGoods(db, {.srl = 1, .name = QStringLiteral("새우깡"), .prices = levelPrices(1000)});
            addGoods(db, {.srl = 3, .name = QStringLiteral("신라면"), .stock = 100});
        }
        // partner 9's order, picked: 8 of 10 pieces at 1,000; lots of 5 and 10 pieces left
        f.exec(R"(INSERT INTO "sale_master_tmp" (regdate, sale_no, member_srl, sale_price, delivery_state,
                  delivery_no, order_type) VALUES ('20240305', 2, 9, 10000, 2, 1, 4))");
        f.exec(R"(INSERT INTO "sale_detail_tmp" (regdate, sale_no, goods_srl, goods_name, order_quantity,
                  order_price, delivery_quantity, delivery_price, delivery_state, detail_no)
                  VALUES ('20240305', 2, 3, '신라면', 10, 1000, 8, 1000, 2, 1))");
        f.exec(R"(INSERT INTO "buy_master" (regdate, buy_no, delivery_state) VALUES ('20231201', 1, 3))");
        f.exec(
            R"(INSERT INTO "buy_detail" (regdate, buy_no, detail_no, goods_srl, out_quantity, delivery_price)
                  VALUES ('20231201', 1, 1, 3, 5, 600), ('20231201', 1, 2, 3, 10, 700))");
        HubProcess hub(f.t.config());
        QVERIFY2(hub.start(), qPrintable(hub.log()));

        CountingPickingBoard statusBoard;
        auto m = f.make();
        OrderBoard* board = mountBoard(*m);
        m->FormShow();
        QVERIFY(m->startupCompleted());
        QVERIFY(!m->hubListening());
        QCOMPARE(LoginStaff(m->station(), QStringLiteral("567890")), LoginOutcome::LoggedIn);
        QVERIFY(!m->btnpickingstate->isHidden()); // the warehouse office keeps its status board
        m->picking().attachBoard(&statusBoard);
        m->station().PickingBoardOpen = QStringLiteral("1");
        const GridModel& orders = board->masterModel(1);
        // Partner 9's order is already in picking and does not belong to this list, so the list
        // starts empty and the app's order will be the first row.
        QCOMPARE(orders.cell(MasterCol::SaleNo, orders.firstDataRow()), QString());

        auto app = ConnectedClient(hub.port(DeviceKind::Smpo));
        app->send(QStringLiteral("SMPOL0001^") + kAppTel + QStringLiteral("|pw$"));
        QVERIFY(app->waitForReplies(1));
        app->send(QStringLiteral("SMPOL0003|") + kAppTel + QStringLiteral("^1|0|0|3$"));
        QVERIFY(app->waitForReplies(2));
        QCOMPARE(app->replies(),
                 (QStringList{QStringLiteral("SMPOS0001^OK|가나상회|경기|수원시|매탄동|-|12|가동|$"),
                              QStringLiteral("SMPOS0003^OK$")}));
        QTRY_COMPARE(orders.cell(MasterCol::Company, orders.firstDataRow()), QStringLiteral("가나상회"));

        QTest::qWait(300); // the status board's reload for the app's order is behind us
        // Taken as a baseline after the wait. The later check asks for more than this number, not
        // for an exact count, because one change may cause more than one reload.
        const int reloads = statusBoard.reloads;
        auto phone = ConnectedClient(hub.port(DeviceKind::Smp));
        phone->send(QStringLiteral("SMPL0001^123456$"));
        // Sent straight after the login without waiting. The hub handles one connection's texts in
        // order, so the completion finds staff 5 logged in.
        phone->send(QStringLiteral("SMPL0010|9|20240305|2|5|홍길동^x$"));
        QVERIFY(phone->waitForReplies(2));
        QCOMPARE(phone->replies().last(), QStringLiteral("SMPS0010|9|20240305|2^OK$"));
        QCOMPARE(f.count(QStringLiteral(R"(SELECT COUNT(*) FROM "sale_detail_tmp" WHERE sale_no = 2)")), 0);
        QCOMPARE(f.count(QStringLiteral(R"(SELECT delivery_quantity FROM "sale_detail" WHERE sale_no = 2)")),
                 8);
        // Stock falls by what was picked, not by what was ordered: 100 - 8 = 92.
        QCOMPARE(f.count(QStringLiteral(R"(SELECT system_stock FROM "goods" WHERE goods_srl = 3)")), 92);
        // The 8 pieces come from the older lot first. Its 5 are used up and the remaining 3 come
        // from the second lot, leaving 10 - 3 = 7.
        QCOMPARE(f.count(QStringLiteral(R"(SELECT out_quantity FROM "buy_detail" WHERE detail_no = 1)")), 0);
        QCOMPARE(f.count(QStringLiteral(R"(SELECT out_quantity FROM "buy_detail" WHERE detail_no = 2)")), 7);
        // The receivable grows by the delivered value: 50,000 + 8 x 1,000 = 58,000. The order's
        // own price of 10,000 is for the 10 pieces ordered and must not be used. The settlement
        // row records the same closing balance.
        QCOMPARE(f.count(QStringLiteral(R"(SELECT total_tab FROM "member" WHERE member_srl = 9)")), 58000);
        QCOMPARE(f.count(QStringLiteral(R"(SELECT end_total_tab FROM "sale_settlement" WHERE sale_no = 2)")),
                 58000);
        QTRY_VERIFY(statusBoard.reloads > reloads);

        // "PICKING 전송" on this PC: the hub tells the picking system
        auto picking = ConnectedClient(hub.port(DeviceKind::Picking));
        // The app's order got its date and number from the hub, so the expected text is built from
        // what the board shows.
        const QString regdate = orders.cell(MasterCol::Regdate, orders.firstDataRow());
        const QString saleNo = orders.cell(MasterCol::SaleNo, orders.firstDataRow());
        board->btnpickingsendClick();
        QVERIFY(picking->waitForReplies(2));
        // first the phone's confirmation, which waited for a picking system to connect
        QCOMPARE(picking->replies(),
                 (QStringList{QStringLiteral("STS0010^OK$"),
                              QStringLiteral("STS0002|1^7|가나상회|%1|%2|0|1$").arg(regdate, saleNo)}));
        // the picking system reports progress to the hub: this PC's status board reloads
        QTest::qWait(300);
        const int beforeReport = statusBoard.reloads;
        picking->send(QStringLiteral("STL0010^x$"));
        QTRY_VERIFY(statusBoard.reloads > beforeReport);
        QCOMPARE(hub.terminate(), 0);
    }

    // The database server restarts under velmora-hub between two reports of the picking
    // system: the stations' status boards are told of both.
    void hubTellsStatusBoardsAfterADatabaseRestart()
    {
        if (!usingPostgres())
            QSKIP("the stations hear the hub through PostgreSQL");
        MainFixture f;
        f.addShop();
        HubProcess hub(f.t.config());
        QVERIFY2(hub.start(), qPrintable(hub.log()));
        auto station = f.t.secondConnection();
        DbNotifications boards(*station);
        QVERIFY(boards.listen(QString::fromLatin1(kOrderChannel)));
        int reloads = 0;
        // Other messages may pass on the same channel, so the comparison adds 1 for the picking
        // payload and 0 for anything else.
        connect(&boards, &DbNotifications::notified, this,
                [&](const QString&, const QString& payload) { reloads += payload == u"picking"; });
        auto picking = ConnectedClient(hub.port(DeviceKind::Picking));
        picking->send(QStringLiteral("STL0010^x$"));
        QTRY_COMPARE(reloads, 1);

        auto admin = f.t.secondConnection();
        // Limited to the hub's process id, so that the test's own connections survive. Ending
        // these server processes has the effect a restart has on the hub.
        const QList<Backend> backends = BackendsOf(*admin, hub.process.processId());
        QVERIFY(backends.size() >= 3); // its main thread's, the device hub's, the listener
        TerminateBackends(*admin, backends);
        // Sent at once, while the hub's connections are broken, so the hub has to reconnect before
        // it can pass this report on. The count must come to exactly 2.
        picking->send(QStringLiteral("STL0010^x$"));
        QVERIFY2(QTest::qWaitFor([&] { return reloads == 2; }, 10000), qPrintable(hub.log()));
        QCOMPARE(hub.terminate(), 0);
    }

    // The listener's server process stops answering (its link goes silent, nothing is
    // closed): velmora-hub still stops at once on SIGTERM, goodbyes and all.
    void hubStopsPromptlyWhileItsListenerIsSilent()
    {
        if (!usingPostgres())
            QSKIP("the hub listens on PostgreSQL only");
        MainFixture f;
        f.addShop();
        HubProcess hub(f.t.config());
        QVERIFY2(hub.start(), qPrintable(hub.log()));
        auto admin = f.t.secondConnection();
        qint64 listener = 0;
        // Asked again until the hub's listening connection appears, since it may be opened a
        // little after start returns. It is recognised by its application name; 0 means not found
        // yet.
        QTRY_VERIFY([&] {
            for (const Backend& b : BackendsOf(*admin, hub.process.processId()))
                if (b.application == u"velmora notifications")
                    listener = b.pid;
            return listener != 0;
        }());
        // goes on by itself after 15 s: a hub held by the silent link would end only then
        StoppedProcess stopped(listener, 15000);
        if (!stopped.stopped())
            QSKIP("the database server's processes cannot be stopped from here");
        auto app = ConnectedClient(hub.port(DeviceKind::Smpo));
        QTest::qWait(3500); // the hub has asked the silent link whether it is alive
        app->send(QStringLiteral("SMPOL0000^x$"));
        QVERIFY(app->waitForReplies(1)); // devices are served meanwhile
        QElapsedTimer stopping;
        stopping.start();
        // The 12 seconds allowed here end before the stopped process wakes up by itself, so a hub
        // waiting for the silent link could not pass. The elapsed time then demands much less,
        // under 5 seconds.
        QCOMPARE(hub.terminate(12000), 0);
        QVERIFY2(stopping.elapsed() < 5000, qPrintable(QString::number(stopping.elapsed())));
        QVERIFY(app->waitForReplies(2));
        QCOMPARE(app->replies().last(), QStringLiteral("SMPS9999^OK$"));
    }

    // Texts a station stores for the picking system reach it once each and in order: before,
    // during and after a restart of the database server, and across a restart of the hub
    // (what is stored while it is away, or before the picking system is back, waits).
    void pickingTextsReachThePickingSystemOnce()
    {
        MainFixture f;
        f.addShop();
        Database& station = f.t.db();
        // The texts differ in the sale number alone, so a lost, repeated or misplaced one shows in
        // the final comparison.
        auto text = [](int n) { return PickingCancelText(1, QStringLiteral("20240105"), n); };
        auto hub = std::make_unique<HubProcess>(f.t.config());
        QVERIFY2(hub->start(), qPrintable(hub->log()));
        auto picking = ConnectedClient(hub->port(DeviceKind::Picking));
        QTest::qWait(200); // the hub has the picking system's connection
        StorePickingText(station, text(1));
        QVERIFY(picking->waitForReplies(1, 10000));
        QStringList first{text(1)};
        if (usingPostgres()) {
            // Runs on PostgreSQL alone, where the hub has server processes to end. On another
            // database the first connection expects just text 1, which is why the expected list is
            // built up step by step.
            auto admin = f.t.secondConnection();
            TerminateBackends(*admin, BackendsOf(*admin, hub->process.processId()));
            StorePickingText(station, text(2)); // while the hub reconnects
            QVERIFY(picking->waitForReplies(2, 15000));
            StorePickingText(station, text(3));
            QVERIFY(picking->waitForReplies(3, 15000));
            first << text(2) << text(3);
        }
        QCOMPARE(hub->terminate(), 0);
        StorePickingText(station, text(4)); // no hub
        // A new process may listen on another port, so the picking system connects again with the
        // port asked anew.
        hub = std::make_unique<HubProcess>(f.t.config());
        QVERIFY2(hub->start(), qPrintable(hub->log()));
        StorePickingText(station, text(5)); // no picking system yet
        QTest::qWait(500);
        auto again = ConnectedClient(hub->port(DeviceKind::Picking));
        QVERIFY(again->waitForReplies(2, 10000));
        StorePickingText(station, text(6));
        QVERIFY(again->waitForReplies(3, 10000));
        QTest::qWait(3500); // the hub's next look finds nothing to send twice
        // Compared after the last wait, so a text sent a second time would show as an extra entry.
        // The first connection must not have received anything stored after its hub ended.
        QCOMPARE(picking->replies(), first);
        QCOMPARE(again->replies(), (QStringList{text(4), text(5), text(6)}));
        QCOMPARE(f.count(QStringLiteral(R"(SELECT COUNT(*) FROM "picking_outbox" WHERE sent_state <> 1)")),
                 0);
        QCOMPARE(hub->terminate(), 0);
    }

    // The phones logged in at the hub show on the station, whether the station is the hub
    // (server mode) or a client beside velmora-hub; the list follows logins and logouts
    // and is empty once the hub stops.
    void phonesShowOnEveryStation_data()
    {
        QTest::addColumn<bool>("program");
        QTest::newRow("server station") << false;
        QTest::newRow("client beside velmora-hub") << true;
    }
    void phonesShowOnEveryStation()
    {
        QFETCH(bool, program);
        if (program && !usingPostgres())
            QSKIP("a client station hears the hub through PostgreSQL");
        MainFixture f;
        f.addShop();
        velmora::test::addStaff(f.t.db(), 5, QStringLiteral("홍길동"), QStringLiteral("1234"),
                                QStringLiteral("010-1111-2222"));
        velmora::test::addStaff(f.t.db(), 6, QStringLiteral("김영희"), QStringLiteral("5678"),
                                QStringLiteral("010-3333-4444"));
        f.writeSettings(program ? QStringLiteral("C") : QStringLiteral("S"));
        std::unique_ptr<HubProcess> hub;
        if (program) {
            hub = std::make_unique<HubProcess>(f.t.config());
            QVERIFY2(hub->start(), qPrintable(hub->log()));
        }
        // This member logs in at the station and not on a phone, so the list is still expected to
        // be empty afterwards.
        f.addStaff(7, QStringLiteral("7777"));
        auto m = f.make();
        m->FormShow();
        QVERIFY(m->startupCompleted());
        QCOMPARE(LoginStaff(m->station(), QStringLiteral("7777")), LoginOutcome::LoggedIn);
        const quint16 port = program ? hub->port(DeviceKind::Smp) : m->hub().port(DeviceKind::Smp);
        GridModel& phones = m->phoneList();
        // Builds the visible rows anew on each call, so the waiting comparisons see changes. Empty
        // rows are skipped, as a grid may keep one when it has no data, and the first column is
        // left out.
        auto shown = [&] {
            QStringList rows;
            for (int r = phones.firstDataRow(); r <= phones.lastDataRow(); ++r)
                if (!phones.rowIsEmpty(r))
                    rows << phones.rowCells(r).mid(1).join(u'|');
            return rows;
        };
        QCOMPARE(shown(), QStringList{});
        auto a = ConnectedClient(port);
        auto b = ConnectedClient(port);
        // Both phones are connected by now, but the list shows logins, so the second one stays out
        // of it until it sends its password.
        a->send(QStringLiteral("SMPL0001^1234$"));
        QVERIFY(a->waitForReplies(1));
        QTRY_COMPARE(shown(), QStringList{"010-1111-2222|5|홍길동"});
        b->send(QStringLiteral("SMPL0001^5678$"));
        QVERIFY(b->waitForReplies(1));
        QTRY_COMPARE(shown(), (QStringList{"010-1111-2222|5|홍길동", "010-3333-4444|6|김영희"}));
        // The phone sends no logout text; losing the connection is enough to remove it from the
        // list.
        a->socket.disconnectFromHost();
        QTRY_COMPARE(shown(), QStringList{"010-3333-4444|6|김영희"});
        if (program) {
            QCOMPARE(hub->terminate(), 0);
            QTRY_COMPARE(shown(), QStringList{});
        } else {
            m->FormClose(); // the hub stops with the station
        }
        QCOMPARE(f.count(QStringLiteral(R"(SELECT COUNT(*) FROM "phone_connection")")), 0);
    }

    void topBarOpensEveryWindow()
    {
        MainFixture f;
        auto m = f.loggedIn();
        QStringList opened;
        // Replaces the call that would run the window modally. It notes class and title and
        // returns at once, so three clicks in a row do not block.
        m->execWindow = [&](QDialog& w) {
            opened << QString::fromLatin1(w.metaObject()->className()) + u' ' + w.windowTitle();
            return 0;
        };
        m->setEnabled(true); // as the login window leaves it
        QStringList captions;
        for (QPushButton* b : {m->btnsalebuy, m->btnsettlement, m->btnsetup}) {
            captions << b->text();
            b->click();
        }
        QCOMPARE(captions, (QStringList{"입.출고현황", "일 보", "설 정"}));
        QCOMPARE(opened, (QStringList{"velmora::Tsalebuyf 입고 및 출고 현황", "velmora::Tsettlementf 일 보",
                                      "velmora::Tsetupf 운영 설정"}));
    }

    void updateEvents()
    {
        MainFixture f;
        f.writeSettings(QStringLiteral("C"));
        f.addShop();
        auto m = f.make();
        m->setSplash(std::make_unique<Tsplashf>());
        m->splash()->show();
        // Called before startup on purpose: an update can begin while the splash is still up, so
        // it has to hide the splash for the upgrade window to be seen.
        m->UpdateBegins();
        QVERIFY(m->splash()->isHidden());
        QCOMPARE(m->station().UpdateState, QStringLiteral("Y"));
        QVERIFY(m->upgradeWindow() && m->upgradeWindow()->isVisible());
        QVERIFY(m->upgradeWindow()->windowFlags() & Qt::WindowStaysOnTopHint);
        m->FormShow();
        QVERIFY(m->startupCompleted());
        QVERIFY(!m->Timer1->isActive()); // no login while installing
        m->UpdateProgress(40);
        QCOMPARE(m->upgradeWindow()->progress(), 40);

        // An aborted upgrade keeps the installed program: the login follows.
        m->UpdateAborted();
        QVERIFY(!m->upgradeWindow());
        QCOMPARE(m->station().UpdateState, QStringLiteral("N"));
        QVERIFY(m->Timer1->isActive());

        m->UpdateBegins();
        m->UpdateEnds();
        QVERIFY(!m->upgradeWindow());
        // A completed update finishes the window, while the aborted one above let it go on to the
        // login.
        QVERIFY(m->finished()); // ends for the restart
    }
};

// Creates the QApplication that widgets, timers and sockets need and runs the slots. The test
// class is declared in a source file, so the generated moc code has to be included after it.
QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
