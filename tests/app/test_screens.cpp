// The windows render their Korean texts with a font that has the glyphs. With
// VELMORA_SCREEN_DIR set, the windows are also saved there as PNG pictures.

#include "app/login_window.h"
#include "app/main_window.h"
#include "app/server_ip_window.h"
#include "app/splash_window.h"
#include "app/upgrade_window.h"
#include "core/database.h"
#include "core/password.h"
#include "core/station.h"
#include "support/scripted_dialogs.h"
#include "support/test_db.h"
#include "ui/app_look.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace velmora;
using velmora::test::ScriptedDialogs;
using velmora::test::TestDatabase;

namespace {

void save(QWidget& w, const QString& name)
{
    const QString dir = qEnvironmentVariable("VELMORA_SCREEN_DIR");
    QApplication::processEvents();
    const QPixmap picture = w.grab();
    QVERIFY(!picture.isNull());
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        QVERIFY(picture.save(QDir(dir).filePath(name + QStringLiteral(".png"))));
    }
}

} // namespace

class TestScreens : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        if (QFontDatabase::families(QFontDatabase::Korean).isEmpty())
            QSKIP("no Korean font installed");
        UseKoreanFont();
    }

    void hangulHasGlyphs()
    {
        const QFontMetrics fm(QApplication::font());
        for (QChar c : QStringLiteral("직원비밀번호물류전산화시스템"))
            QVERIFY2(fm.inFont(c), qPrintable(QString(c)));
    }

    void windows()
    {
        TestDatabase t;
        t.db().ExecCommand(QStringLiteral(R"(INSERT INTO "Tshop_setup" (shop_srl, shop_name, shop_tel)
                                            VALUES (1, 'Velmora 물류센터', '02-123-4567'))"));
        t.db().ExecCommand(
            QStringLiteral(R"(INSERT INTO "officeman" (officeman_srl, man_name, man_password, man_level)
                                            VALUES (1, '김철수', :vpass, 1))"),
            {{"vpass", hashPassword(QStringLiteral("1234"))}});
        QTemporaryDir dir;
        const QString settings = dir.filePath(QStringLiteral("wexa_cver.ini"));
        {
            QSettings s(settings, QSettings::IniFormat);
            s.setValue(QStringLiteral("SERVER_IP/IP"), QString());
            s.setValue(QStringLiteral("Type/S_C"), QStringLiteral("S"));
            s.setValue(QStringLiteral("DATABASE/Driver"), QStringLiteral("QSQLITE"));
        }
        ScriptedDialogs dialogs;

        Tsplashf splash;
        splash.setStatusText(QStringLiteral("서버 시스템에 연결 중 입니다."));
        splash.show();
        save(splash, QStringLiteral("splash"));

        Tmainf::Options o;
        o.settingsPath = settings;
        o.database = &t.db();
        o.workstationId = QStringLiteral("00-11-22-33-44-55");
        o.ports = {0, 0, 0, 0};
        Tmainf m(o, dialogs);
        m.resize(1280, 800);
        m.show();
        m.FormShow();
        QVERIFY(m.startupCompleted());

        // The login prompt as the staff see it, over the disabled main window.
        QTimer::singleShot(0, [&] {
            auto* login = qobject_cast<Tloginf*>(QApplication::activeModalWidget());
            QVERIFY(login);
            login->txtpassword->setText(QStringLiteral("1234"));
            save(*login, QStringLiteral("login"));
            login->btnokClick();
        });
        m.Timer1Timer();
        QCOMPARE(m.station().LoggedIn, QStringLiteral("Y"));
        QVERIFY(m.isEnabled());
        GridModel& phones = m.hub().grdsmartconnect();
        phones.setRowCells(phones.firstDataRow(), {QStringLiteral("1024"), QStringLiteral("010-1234-5678"),
                                                   QStringLiteral("1"), QStringLiteral("김철수")});
        save(m, QStringLiteral("main"));

        Tserveripf serverip(dir.filePath(QStringLiteral("other.ini")), dialogs);
        serverip.txtip->setText(QStringLiteral("10.1.2.3"));
        serverip.show();
        save(serverip, QStringLiteral("serverip"));

        Tupgradef upgrade;
        upgrade.setProgress(40);
        upgrade.show();
        save(upgrade, QStringLiteral("upgrade"));
    }
};

QTEST_MAIN(TestScreens)
#include "test_screens.moc"
