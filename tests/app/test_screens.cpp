// The windows render their Korean texts with a font that has the glyphs. With
// VELMORA_SCREEN_DIR set, the windows are also saved there as PNG pictures.

#include "app/login_window.h"
#include "app/main_window.h"
#include "app/server_ip_window.h"
#include "app/splash_window.h"
#include "app/upgrade_window.h"
#include "board/order_board_listener.h"
#include "core/database.h"
#include "core/grid_model.h"
#include "core/password.h"
#include "core/station.h"
#include "orders/sale_form_window.h"
#include "support/scripted_dialogs.h"
#include "support/test_db.h"
#include "ui/app_look.h"
#include "ui/grid.h"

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

// Draws the widget into a pixmap and, when VELMORA_SCREEN_DIR is set, stores it there as name.png.
// The null check runs even without that variable, so drawing is tested on a plain run too. A
// failing QVERIFY returns from this helper but not from its caller: the test is marked failed and
// goes on to the next window.
void save(QWidget& w, const QString& name)
{
    const QString dir = qEnvironmentVariable("VELMORA_SCREEN_DIR");
    // Pending show, resize and layout events are delivered first, otherwise the picture could show
    // the widget before it has settled.
    QApplication::processEvents();
    const QPixmap picture = w.grab();
    QVERIFY(!picture.isNull());
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        QVERIFY(picture.save(QDir(dir).filePath(name + QStringLiteral(".png"))));
    }
}

// Empty handlers satisfy the listener that the sale form requires, so no board window has to be
// built for its picture.
class OrderBoardListenerStub : public OrderBoardListener
{
public:
    void MasterRowAdd1(const QString&, qint64) override {}
    void MasterRowAdd2(const QString&, qint64) override {}
    void MasterRowReLoad1(const QString&, qint64) override {}
    void MasterRowReLoad2(const QString&, qint64) override {}
    void MasterRowDelete1(const QString&, qint64) override {}
    void MasterRowDelete2(const QString&, qint64) override {}
};

} // namespace

class TestScreens : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A skip here, before the first test function, skips the whole class, so a machine without
    // Korean fonts reports a skip instead of pictures full of empty boxes.
    void initTestCase()
    {
        if (QFontDatabase::families(QFontDatabase::Korean).isEmpty())
            QSKIP("no Korean font installed");
        UseKoreanFont();
    }

    void hangulHasGlyphs()
    {
        // The application font is what a widget gets when it sets none itself. Hangul syllables
        // fit in one QChar, so looping over QChar checks whole characters, and a failure names the
        // missing one.
        const QFontMetrics fm(QApplication::font());
        for (QChar c : QStringLiteral("직원비밀번호물류전산화시스템"))
            QVERIFY2(fm.inFont(c), qPrintable(QString(c)));
    }

    void windows()
    {
        // Declared first so that it is destroyed last: the main window below keeps working on a
        // pointer to this database.
        TestDatabase t;
        t.db().ExecCommand(QStringLiteral(R"(INSERT INTO "Tshop_setup" (shop_srl, shop_name, shop_tel)
                                            VALUES (1, 'Velmora 물류센터', '02-123-4567'))"));
        // The password is stored as a hash, while the login step further down types the plain
        // 123456; both must stay the same password.
        t.db().ExecCommand(
            QStringLiteral(R"(INSERT INTO "officeman" (officeman_srl, man_name, man_password, man_level)
                                            VALUES (1, '김철수', :vpass, 1))"),
            {{"vpass", hashPassword(QStringLiteral("123456"))}});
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
            login->txtpassword->setText(QStringLiteral("123456"));
            save(*login, QStringLiteral("login"));
            login->btnokClick();
        });
        m.Timer1Timer();
        QCOMPARE(m.station().LoggedIn, QStringLiteral("Y"));
        QVERIFY(m.isEnabled());
        GridModel& phones = m.phoneList();
        phones.setRowCells(phones.firstDataRow(), {QStringLiteral("1024"), QStringLiteral("010-1234-5678"),
                                                   QStringLiteral("1"), QStringLiteral("김철수")});
        save(m, QStringLiteral("main"));

        // Uses another file because the window writes its default keys on construction, and the
        // main window's settings should stay as they are.
        Tserveripf serverip(dir.filePath(QStringLiteral("other.ini")), dialogs);
        serverip.txtip->setText(QStringLiteral("10.1.2.3"));
        serverip.show();
        save(serverip, QStringLiteral("serverip"));

        Tupgradef upgrade;
        upgrade.setProgress(40);
        upgrade.show();
        save(upgrade, QStringLiteral("upgrade"));
    }

    // An order longer than the grid: the total stays in sight under the lines.
    void orderEntryWithManyLines()
    {
        TestDatabase t;
        Database& db = t.db();
        ScriptedDialogs dialogs;
        Station station(db, dialogs);
        db.ExecCommand(
            QStringLiteral(R"(INSERT INTO "member" (member_srl, user_company, user_level, user_type,
                                         total_tab) VALUES (1, '한빛상회', 75, 2, 250000))"));
        db.ExecCommand(QStringLiteral(R"(INSERT INTO "sale_master_tmp" (regdate, regtime, sale_no, sale_name,
                                         member_srl, sale_price, delivery_state) VALUES ('20240105', '090000', 3,
                                         '품목 1 외 39건', 1, 0, 1))"));
        for (int g = 1; g <= 40; ++g)
            db.ExecCommand(
                QStringLiteral(R"(INSERT INTO "sale_detail_tmp" (regdate, regtime, sale_no, goods_srl,
                                             goods_name, standard_size, order_quantity, order_price, box_in_ea,
                                             ball_in_ea, detail_no) VALUES ('20240105', '090000', 3, :vgoods, :vname,
                                             '120g', :vquantity, 1250, 12, 6, :vgoods))"),
                {{"vgoods", g}, {"vname", QStringLiteral("품목 %1").arg(g)}, {"vquantity", g * 7}});
        OrderBoardListenerStub board;
        Tsaleformf form(station, board);
        // The last argument is the order's date followed by its sale number: 20240105 and 3 give
        // 202401053.
        form.setPartner(1, QStringLiteral("한빛상회"), QStringLiteral("202401053"));
        form.resize(1180, 760);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Counts rows in the model, so lines scrolled out of view are included.
        QCOMPARE(form.saleModel().dataRowCount(), 40);
        save(form, QStringLiteral("sale_form"));
        // The second picture shows the last lines, where the total must still be visible below the
        // grid.
        form.grdsale->scrollToBottom();
        save(form, QStringLiteral("sale_form_end"));
    }
};

QTEST_MAIN(TestScreens)
#include "test_screens.moc"
