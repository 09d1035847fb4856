// The report and settings windows over the demo data render with their figures. With
// VELMORA_SCREEN_DIR set, they are also saved there as PNG pictures.

#include "admin/demo_data.h"
#include "core/grid_model.h"
#include "core/text.h"
#include "partners/partner_fixture.h"
#include "partners/partner_ledger_window.h"
#include "printing/band_report.h"
#include "printing/trade_statement.h"
#include "reports/receivable_window.h"
#include "reports/sale_buy_window.h"
#include "reports/sales_chart_window.h"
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
#include <QPdfWriter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

// The picture is grabbed and checked on every run, while the file is written only when the
// variable is set. A QVERIFY that fails here returns from this helper alone: the test is marked
// failed, but its remaining steps still run.
void save(QWidget& w, const QString& name)
{
    // Showing and resizing a window post events; handling them first lets the layout settle before
    // the grab.
    QApplication::processEvents();
    const QPixmap picture = w.grab();
    QVERIFY(!picture.isNull());
    const QString dir = qEnvironmentVariable("VELMORA_SCREEN_DIR");
    if (!dir.isEmpty()) {
        // QPixmap::save creates no directories, so the target path is made first; mkpath also
        // succeeds when it already exists.
        QDir().mkpath(dir);
        QVERIFY(picture.save(QDir(dir).filePath(name + QStringLiteral(".png"))));
    }
}

} // namespace

class TestReportScreens : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A skip in initTestCase skips the other test functions too, so without a Korean font no
    // window is built at all.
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
        // The station is built on the database and the dialogs, so it is declared after both and
        // destroyed before them.
        Station station{t.db(), dialogs};
        loadDemoData(t.db());
        station.StaffSrl = QStringLiteral("1");
        station.StaffName = QStringLiteral("관리자");
        station.StaffLevel = QStringLiteral("1");
        station.WorkstationId = QStringLiteral("00-11-22-33-44-55");
        // The search periods count back from the database's clock, not from that of the machine
        // running the test.
        const QDate today = t.db().serverNow().date();

        Tsalebuyf salebuy(station);
        salebuy.show();
        salebuy.dtpdate1_1->setDate(today.addDays(-7));
        salebuy.btnsearch1Click();
        // Grid rows count from 1 here, so a filled row 1 means the search found at least one
        // record.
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
        // The settings window gets an ini path inside a temporary directory, which is declared
        // first so that it outlives the window and is removed afterwards.
        Tsetupf setup(station, dir.filePath(QStringLiteral("wexa_cver.ini")));
        setup.show();
        save(setup, QStringLiteral("setup_basic"));
        setup.pages->setCurrentIndex(1);
        QVERIFY(!setup.staffModel().rowIsEmpty(1));
        save(setup, QStringLiteral("setup_staff"));

        // Column 0 of the first staff row supplies the number that the staff form opens with, so
        // the emptiness check above has to come first.
        Tofficemanformf staff(station, TextToInt64(setup.staffModel().cell(0, 1)));
        staff.show();
        QVERIFY(!staff.txtname->text().isEmpty());
        save(staff, QStringLiteral("staff"));
    }

    // The business documents over the demo data: the daily report's charts, receivables by
    // age, a partner ledger (each at both screen sizes) and a transaction statement.
    void businessDocuments()
    {
        TestDatabase t;
        ScriptedDialogs dialogs;
        Station station{t.db(), dialogs};
        loadDemoData(t.db());
        const QDate today = t.db().serverNow().date();
        // Read straight from the database, the aging serves as the yardstick for the window's row
        // count and also names the partner whose ledger is opened.
        const ReceivableAging aging = ReadReceivableAging(t.db(), today);
        // Stops the test before front() is called on an empty list, which would be undefined.
        QVERIFY(!aging.rows.empty());
        for (const QSize& size : {QSize(1600, 1000), QSize(1366, 768)}) {
            // The width keeps the two passes apart, as in daily-charts-1600.png and
            // daily-charts-1366.png.
            const QString suffix = QStringLiteral("-%1").arg(size.width());
            Tsettlementf daily(station);
            daily.resize(size);
            daily.show();
            daily.dtpdate1->setDate(today.addDays(-20));
            daily.btnsearchClick();
            daily.tabpages->setCurrentIndex(1);
            QVERIFY(!daily.pnlcharts->data().topPartners.empty());
            save(daily, QStringLiteral("daily-charts") + suffix);

            Treceivablef receivables(station);
            receivables.resize(size);
            receivables.show();
            QCOMPARE(receivables.agingModel().dataRowCount(), int(aging.rows.size()));
            save(receivables, QStringLiteral("receivables") + suffix);

            Tpartnerledgerf ledger(station, aging.rows.front().memberSrl);
            ledger.resize(size);
            ledger.show();
            QVERIFY(ledger.ledgerModel().dataRowCount() > 1);
            save(ledger, QStringLiteral("ledger") + suffix);

            // Their A4 prints, as PDF beside the pictures.
            const QString dir = qEnvironmentVariable("VELMORA_SCREEN_DIR");
            // The PDF names carry no size suffix, so they are written in one pass only; a second
            // pass would overwrite them.
            if (!dir.isEmpty() && size.width() == 1600) {
                auto toPdf = [&dir](const QString& name) {
                    return [path = QDir(dir).filePath(name)](const BandReport& r) {
                        QPdfWriter pdf(path);
                        return r.render(pdf);
                    };
                };
                ledger.printA4 = toPdf(QStringLiteral("ledger-print.pdf"));
                ledger.btnprintClick();
                receivables.printA4 = toPdf(QStringLiteral("receivables-print.pdf"));
                receivables.btnprintClick();
                // Neither print may have raised a dialog.
                QVERIFY(dialogs.shown.isEmpty());
            }
        }
        const QString dir = qEnvironmentVariable("VELMORA_SCREEN_DIR");
        if (!dir.isEmpty()) {
            // Sorting by date downwards puts the newest day with a sale of type 0 first; the next
            // query takes the lowest number of that day, since a statement is looked up by date
            // and number together.
            const QString regdate = t.db().QueryValue(
                QStringLiteral(
                    R"(SELECT regdate FROM "sale_master" WHERE sale_type = 0 ORDER BY regdate DESC, sale_no)"),
                {});
            const qint64 saleNo =
                t.db()
                    .QueryValue(QStringLiteral(R"(SELECT sale_no FROM "sale_master" WHERE regdate = :vregdate
                                                                    AND sale_type = 0 ORDER BY sale_no)"),
                                {{"vregdate", regdate}})
                    .toLongLong();
            const auto st = ReadTradeStatement(t.db(), regdate, saleNo);
            // The statement may be absent, so it is checked before being dereferenced below.
            QVERIFY(st);
            QPdfWriter pdf(QDir(dir).filePath(QStringLiteral("statement.pdf")));
            QVERIFY(RenderTradeStatement(*st, pdf));
            // This window is never shown: both dates are set by hand and the charts are loaded
            // directly, so that printImages has data to draw.
            Tsettlementf daily(station);
            daily.dtpdate1->setDate(today.addDays(-20));
            daily.dtpdate2->setDate(today);
            daily.ChartReLoad();
            BandReport report;
            report.figures = daily.pnlcharts->printImages();
            QPdfWriter charts(QDir(dir).filePath(QStringLiteral("daily-charts-print.pdf")));
            QVERIFY(report.render(charts));
        }
    }
};

QTEST_MAIN(TestReportScreens)
#include "test_report_screens.moc"
