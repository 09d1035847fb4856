#include "app/login_window.h"
#include "app/main_window.h"
#include "app/server_ip_window.h"
#include "app/splash_window.h"
#include "app/upgrade_window.h"
#include "core/database.h"
#include "core/password.h"
#include "core/staff_login.h"
#include "core/station.h"
#include "link/tms_link.h"
#include "printing/bill_print.h"
#include "printing/bill_sheet.h"
#include "printing/receipt_output.h"
#include "support/capturing_pos_printer.h"
#include "support/scripted_dialogs.h"
#include "support/test_db.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace velmora;
using velmora::test::CapturingPosPrinter;
using velmora::test::ScriptedDialogs;
using velmora::test::TestDatabase;

namespace {

const QString kPc = QStringLiteral("00-11-22-33-44-55");

struct MainFixture
{
    TestDatabase t;
    ScriptedDialogs dialogs;
    QTemporaryDir dir;
    QString settingsPath = dir.filePath(QStringLiteral("wexa_cver.ini"));

    // An embedded database: no server address needed.
    void writeSettings(const QString& mode, const QString& driver = QStringLiteral("QSQLITE"),
                       const QString& serverIp = {})
    {
        QSettings s(settingsPath, QSettings::IniFormat);
        s.setValue(QStringLiteral("SERVER_IP/IP"), serverIp);
        s.setValue(QStringLiteral("Type/S_C"), mode);
        s.setValue(QStringLiteral("DATABASE/Driver"), driver);
        s.setValue(QStringLiteral("DATABASE/Path"), dir.filePath(QStringLiteral("not-there.sqlite")));
    }
    void addShop() { exec(R"(INSERT INTO "Tshop_setup" (shop_srl, shop_tel) VALUES (1, '02-123-4567'))"); }
    void addStaff(qint64 srl, const QString& password)
    {
        t.db().ExecCommand(
            QStringLiteral(R"(INSERT INTO "officeman" (officeman_srl, man_name, man_password, man_level)
                                            VALUES (:vsrl, '김철수', :vpass, 1))"),
            {{"vsrl", srl}, {"vpass", hashPassword(password)}});
    }
    void exec(const char* sql) { t.db().ExecCommand(QString::fromUtf8(sql)); }
    std::function<bool()> codePageAvailable; // default: the real check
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
        addStaff(5, QStringLiteral("1234"));
        auto m = make();
        m->FormShow();
        if (LoginStaff(m->station(), QStringLiteral("1234")) != LoginOutcome::LoggedIn)
            qFatal("login failed");
        return m;
    }
    // Rows read over a second connection: closing the window closes its own.
    int count(const QString& sql)
    {
        auto db = t.secondConnection();
        return db->QueryValue(sql, {}).toInt();
    }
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
    auto* poll = new QTimer(qApp);
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, started, act] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal && started->elapsed() < 5000)
            return;
        poll->stop();
        poll->deleteLater();
        if (auto* w = qobject_cast<W*>(modal)) {
            act(*w);
        } else {
            QTest::qFail("expected modal window did not open", __FILE__, __LINE__);
            if (modal)
                modal->close();
        }
    });
    poll->start();
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startsOnAnEmptyDatabase()
    {
        MainFixture f;
        f.writeSettings(QStringLiteral("S"));
        f.addShop();
        const QString defaults = QStringLiteral(R"(SELECT (SELECT COUNT(*) FROM "maker") +
            (SELECT COUNT(*) FROM "member_group") + (SELECT COUNT(*) FROM "Tsystem_setup"))");
        {
            auto m = f.make();
            QCOMPARE(m->windowTitle(), QStringLiteral("Velmora 물류 전산화 시스템1.0.0.12"));
            m->setSplash(std::make_unique<Tsplashf>());
            m->FormShow();
            QVERIFY(f.dialogs.shown.isEmpty());
            QVERIFY(m->startupCompleted());
            QVERIFY(!m->finished());
            QVERIFY(!m->splash());
            QVERIFY(!m->isEnabled());
            QVERIFY(m->Timer1->isActive());
            QCOMPARE(m->Timer1->interval(), 1000);
            const Station& st = m->station();
            QCOMPARE(st.WorkstationId, kPc);
            QCOMPARE(st.ShopTel, QStringLiteral("02-123-4567"));
            QCOMPARE(st.QuietClose, QStringLiteral("F"));
            QCOMPARE(st.UpdateState, QStringLiteral("N"));
            QCOMPARE(st.BillPort + st.BillExtraLines + st.A4Preview, QStringLiteral("없음0사용안함"));
            QCOMPARE(st.LabelUse + st.LabelWidth + st.LabelHeight, QStringLiteral("N8040"));
            QCOMPARE(m->cbxweekend->count(), 7);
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
        f.exec(
            R"(INSERT INTO "Tsystem_setup" (setup_part, setup_srl, setup_key1, setup_key2)
               VALUES ('outserverip', '0', '10.9.8.7', '7001'))");
        auto m = f.make();
        bool opened = false;
        m->setPickingBoardOpener([&] { opened = true; });
        m->FormShow();
        QVERIFY(m->startupCompleted());
        QCOMPARE(m->hubListening(), server);
        QCOMPARE(m->btnpickingstate->isHidden(), !server);
        QCOMPARE(m->station().TmsServerAddress, server ? QString() : QStringLiteral("10.9.8.7"));
        // a client keeps the TMS link; its lamp shows, red until the link is up
        QCOMPARE(m->tmsLink().TMSTimer().isActive(), !server);
        QCOMPARE(m->LedTMSServer->isHidden(), server);
        QCOMPARE(m->lblledtmsserver->isHidden(), server);
        QCOMPARE(m->lblledtmsserver->text(), QStringLiteral("서버연결"));
        QVERIFY(m->LedTMSServer->styleSheet().contains(QStringLiteral("#e02020")));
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
        QVERIFY(taken.listen(QHostAddress::Any, 0));
        MainFixture f;
        f.writeSettings(QStringLiteral("S"));
        f.addShop();
        auto m = f.make(true, {taken.serverPort(), 0, 0, 0});
        m->FormShow();
        QVERIFY(m->startupCompleted());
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
        CapturingPosPrinter* device = printer.get();
        m->station().printers->setPosPrinter(std::move(printer));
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
        QSettings(f.settingsPath, QSettings::IniFormat).setValue(QStringLiteral("DEVICES/MaxConnections"), 2);
        auto m = f.make();
        QCOMPARE(m->settings().deviceMaxConnections, 2);
        m->FormShow();
        QVERIFY(m->hub().isListening(DeviceHub::Kind::Smpo));
        std::vector<std::unique_ptr<QTcpSocket>> apps;
        for (int i = 0; i < 3; ++i) {
            apps.push_back(std::make_unique<QTcpSocket>());
            apps.back()->connectToHost(QHostAddress::LocalHost, m->hub().port(DeviceHub::Kind::Smpo));
            QVERIFY(apps.back()->waitForConnected(5000));
        }
        QTRY_COMPARE(apps[2]->state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(apps[0]->state(), QAbstractSocket::ConnectedState);
        QCOMPARE(apps[1]->state(), QAbstractSocket::ConnectedState);
    }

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
        QVERIFY(!QFile::exists(f.dir.filePath(QStringLiteral("not-there.sqlite"))));
    }

    void failedDefaultRowsEnd()
    {
        MainFixture f;
        f.writeSettings(QStringLiteral("C"));
        f.addShop();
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
        whenModal<Tserveripf>([&](Tserveripf& w) {
            QSettings s(f.settingsPath, QSettings::IniFormat);
            keysWhenShown = s.allKeys().join(u',') + u'=' +
                            s.value(QStringLiteral("SERVER_IP/IP")).toString() +
                            s.value(QStringLiteral("Type/S_C")).toString();
            w.txtip->setText(QStringLiteral(" 10.1.2.3 "));
            w.btnokClick();
        });
        m->FormShow();
        QCOMPARE(keysWhenShown, QStringLiteral("SERVER_IP/IP,Type/S_C="));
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
        f.addStaff(5, QStringLiteral("1234"));
        auto m = f.make();
        m->FormShow();
        whenModal<Tloginf>([](Tloginf& w) {
            w.txtpassword->setText(QStringLiteral("1234"));
            w.btnokClick();
        });
        m->Timer1Timer();
        QCOMPARE(m->station().LoggedIn, QStringLiteral("Y"));
        QVERIFY(m->isEnabled());
        QVERIFY(!m->Timer1->isActive());
        m->Timer1Timer(); // logged in: the tick does nothing
        QCOMPARE(f.logRows("TMS 로그인"), 1);
    }

    void cancelledLoginEndsWithoutQuestion()
    {
        MainFixture f;
        f.writeSettings(QStringLiteral("C"));
        f.addShop();
        auto m = f.make();
        m->FormShow();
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
        f.t.db().pinClock(QDateTime(QDate(2011, 3, 4), QTime(18, 30, 0)));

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
        f.exec(R"(DROP TABLE "TLogin_Log")");
        QVERIFY(m->close());
        QVERIFY(m->finished());
        QVERIFY(!f.t.db().inTransaction());
    }

    void terminationClosesAsConfirmed()
    {
        MainFixture f;
        auto m = f.loggedIn();
        m->TerminateRequested();
        QVERIFY(m->finished());
        QVERIFY(f.dialogs.shown.isEmpty());
        QCOMPARE(f.logRows("TMS 로그아웃"), 1);
    }

    void topBarOpensEveryWindow()
    {
        MainFixture f;
        auto m = f.loggedIn();
        QStringList opened;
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
        QVERIFY(m->finished()); // ends for the restart
    }
};

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
