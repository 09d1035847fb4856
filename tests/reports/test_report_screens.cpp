// The report and settings windows over the demo data render with their figures. With
// VELMORA_SCREEN_DIR set, they are also saved there as PNG pictures.

#include "admin/demo_data.h"
#include "core/grid_model.h"
#include "core/text.h"
#include "partners/partner_fixture.h"
#include "reports/sale_buy_window.h"
#include "reports/settlement_window.h"
#include "settings/officeman_form_window.h"
#include "settings/setup_window.h"
#include "ui/app_look.h"

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

void save(QWidget& w, const QString& name)
{
    QApplication::processEvents();
    const QPixmap picture = w.grab();
    QVERIFY(!picture.isNull());
    const QString dir = qEnvironmentVariable("VELMORA_SCREEN_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        QVERIFY(picture.save(QDir(dir).filePath(name + QStringLiteral(".png"))));
    }
}

} // namespace

class TestReportScreens : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        if (QFontDatabase::families(QFontDatabase::Korean).isEmpty())
            QSKIP("no Korean font installed");
        UseKoreanFont();
    }

    void demoWindows()
    {
        TestDatabase t;
        ScriptedDialogs dialogs;
        Station station{t.db(), dialogs};
        loadDemoData(t.db());
        station.StaffSrl = QStringLiteral("1");
        station.StaffName = QStringLiteral("관리자");
        station.StaffLevel = QStringLiteral("1");
        station.WorkstationId = QStringLiteral("00-11-22-33-44-55");
        const QDate today = t.db().serverNow().date();

        Tsalebuyf salebuy(station);
        salebuy.show();
        salebuy.dtpdate1_1->setDate(today.addDays(-7));
        salebuy.btnsearch1Click();
        QVERIFY(!salebuy.masterModel().rowIsEmpty(1));
        QVERIFY(salebuy.lblouttotalprice->text() != u"0");
        save(salebuy, QStringLiteral("salebuy"));

        Tsettlementf daily(station);
        daily.show();
        daily.dtpdate1->setDate(today.addDays(-7));
        daily.btnsearchClick();
        QVERIFY(!daily.settlementModel().rowIsEmpty(1));
        QVERIFY(daily.txtoutsale->text() != u"0");
        save(daily, QStringLiteral("daily"));

        QTemporaryDir dir;
        Tsetupf setup(station, dir.filePath(QStringLiteral("wexa_cver.ini")));
        setup.show();
        save(setup, QStringLiteral("setup_basic"));
        setup.pages->setCurrentIndex(1);
        QVERIFY(!setup.staffModel().rowIsEmpty(1));
        save(setup, QStringLiteral("setup_staff"));

        Tofficemanformf staff(station, TextToInt64(setup.staffModel().cell(0, 1)));
        staff.show();
        QVERIFY(!staff.txtname->text().isEmpty());
        save(staff, QStringLiteral("staff"));
    }
};

QTEST_MAIN(TestReportScreens)
#include "test_report_screens.moc"
