// The desk windows over the demo data at the common office screen sizes: each fits a
// 1366×768 screen, the order lines show all their columns at 1600×1000, and no number
// shows cut. With VELMORA_SCREEN_DIR set, the windows are saved there as PNG pictures.

#include "admin/demo_data.h"
#include "app/login_window.h"
#include "app/main_window.h"
#include "board/order_board.h"
#include "board/order_board_window.h"
#include "core/database.h"
#include "core/grid_model.h"
#include "core/station.h"
#include "goods/category_window.h"
#include "goods/goods_fix_sale_buy_window.h"
#include "goods/goods_form_window.h"
#include "goods/goods_window.h"
#include "goods/price_edit_window.h"
#include "orders/sale_form_window.h"
#include "partners/company_sale_window.h"
#include "partners/discount_window.h"
#include "partners/level_form_window.h"
#include "partners/member_form_window.h"
#include "partners/member_group_window.h"
#include "partners/member_search_window.h"
#include "partners/member_window.h"
#include "partners/partner_ledger_window.h"
#include "partners/payment_form_window.h"
#include "partners/zipcode_window.h"
#include "picking/picking_state_window.h"
#include "reports/receivable_window.h"
#include "reports/sale_buy_window.h"
#include "reports/settlement_window.h"
#include "settings/officeman_form_window.h"
#include "settings/setup_window.h"
#include "support/scripted_dialogs.h"
#include "support/test_db.h"
#include "ui/app_look.h"
#include "ui/grid.h"

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

using namespace velmora;
using velmora::test::ScriptedDialogs;
using velmora::test::TestDatabase;

namespace {

// Whole-screen sizes. The checks take Frame off the height before comparing, so on Small a window
// may be at most 768 - 40 = 728 high, while its width may use all 1366.
const QSize Small(1366, 768);
const QSize Large(1600, 1000);
// A window's frame and title bar take about this much of the screen.
const QSize Frame(0, 40);

// Has to run before noNumberCut() on the same window, because the grabs here paint the grids and
// so settle their column widths. A failed QVERIFY in this or another helper marks the test as
// failed but by default returns from the helper only, so the caller goes on.
void save(QWidget& w, const QString& name, const QSize& screen)
{
    // Pending layout and resize events run first, so that the grids are painted at the size they
    // will really have.
    QApplication::processEvents();
    for (Grid* g : w.findChildren<Grid*>())
        g->grab();                 // a paint finds numbers too wide for their columns ...
    QApplication::processEvents(); // ... which widen here
    const QPixmap picture = w.grab();
    QVERIFY(!picture.isNull());
    const QString dir = qEnvironmentVariable("VELMORA_SCREEN_DIR");
    // Without the variable nothing is written, yet the painting above has still been done, and the
    // number checks depend on it.
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        // The name carries the size under test, not the window's own: "main" on Small becomes
        // main-1366x768.png, so the two rows of desk_data() do not overwrite each other's
        // pictures.
        const QString size = QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height());
        QVERIFY(picture.save(QDir(dir).filePath(QStringLiteral("%1-%2.png").arg(name, size))));
        // On a real display (Xvfb of that size) also the whole screen: what lies beyond it is lost.
        if (QGuiApplication::platformName() != u"offscreen") {
            // Brings the window above the others that are still open, such as the main window
            // behind a dialog, and gives the display time to draw it. Window id 0 then grabs the
            // whole screen.
            w.raise();
            QTest::qWait(200);
            const QPixmap shown = w.screen()->grabWindow(0);
            QVERIFY(shown.save(QDir(dir).filePath(QStringLiteral("%1-%2-screen.png").arg(name, size))));
        }
    }
}

// Shown as a maximised window (the main window, the partner list) or as a dialog at its
// own size within the screen.
void place(QWidget& w, const QSize& screen, bool maximised)
{
    // On Small the room is 1366x728. boundedTo() takes the smaller value in each direction, so a
    // dialog of 1400x600 is shown at 1366x600 and one of 800x600 keeps its size.
    const QSize room = screen - Frame;
    w.resize(maximised ? room : w.size().boundedTo(room));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
}

void fitsSmallScreen(QWidget& w, const char* what)
{
    // Takes the larger of the layout's least size and the one set by hand, for width and height
    // separately. A widget without a layout gives an invalid hint of -1x-1, and then the size set
    // by hand decides.
    const QSize least = w.minimumSizeHint().expandedTo(w.minimumSize());
    QVERIFY2(least.width() <= Small.width() && least.height() <= (Small - Frame).height(),
             qPrintable(QStringLiteral("%1 needs %2x%3")
                            .arg(QLatin1String(what))
                            .arg(least.width())
                            .arg(least.height())));
}

// A dialog opens at its own size: that size and its least size fit the small screen.
void opensWithin(QWidget& w, const char* what)
{
    // Call this before place(), which cuts the window down to the room and would hide an opening
    // size that is too large.
    fitsSmallScreen(w, what);
    QVERIFY2(
        w.width() <= Small.width() && w.height() <= (Small - Frame).height(),
        qPrintable(
            QStringLiteral("%1 opens at %2x%3").arg(QLatin1String(what)).arg(w.width()).arg(w.height())));
}

// No number in sight is shown cut: one whole in sight shows itself (its column widened
// when it was painted), one the view's edge runs through shows all its digits in the part
// in sight or "#", never some of them.
void noNumberCut(Grid& g, const char* what)
{
    // Rows before firstDataRow() are left out. viewRow() turns the grid's row number into the one
    // index() takes; note that index() wants the row first, while shownText() and cell() want the
    // column first.
    const GridModel& m = g.grid();
    const QRect sight = g.viewport()->rect();
    for (int r = m.firstDataRow(); r < m.RowCount(); ++r)
        for (int c = 0; c < m.ColCount(); ++c) {
            const QRect cell = g.visualRect(m.index(m.viewRow(r), c));
            // A data row out of sight is skipped. A footer row is not tested here, so its height
            // in the view does not count and only its sideways position can drop it below.
            if (!m.isFooterRow(r) && !sight.intersects(cell))
                continue;
            if (cell.right() < sight.left() || cell.left() > sight.right())
                continue; // a footer cell scrolled sideways out of sight
            const QString shown = g.shownText(c, r);
            const QString where = QStringLiteral("%1 (%2, %3)").arg(QLatin1String(what)).arg(c).arg(r);
            // Only the left and right edges decide. In a view from 0 to 799, a cell from 700 to
            // 799 is whole and must not start with "#". A cell from 750 to 849 is cut by the edge,
            // so if its shown text reads as a number it must equal the cell's full text; "1,2" for
            // "1,234" fails.
            if (sight.left() <= cell.left() && cell.right() <= sight.right())
                QVERIFY2(!shown.startsWith(u'#'), qPrintable(where));
            else
                QVERIFY2(!Grid::isNumberText(shown) || shown == m.cell(c, r),
                         qPrintable(where + QStringLiteral(": ") + shown));
        }
}

} // namespace

// Qt Test runs initTestCase() once before the other slots, and runs a slot that has a _data twin
// once for each row of it.
class TestDeskScreens : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // A skip here skips the whole class. Without Korean glyphs the measured text widths would
        // say nothing about the real windows.
        if (QFontDatabase::families(QFontDatabase::Korean).isEmpty())
            QSKIP("no Korean font installed");
        // The font and the translations are set before any window is built, because the windows
        // take their sizes and texts from them.
        UseKoreanFont();
        QVERIFY(UseQtKoreanTexts()); // Debian's Qt translations are installed with the program
    }

    // Qt's own dialogs (print preview, print dialog, standard buttons) speak Korean.
    void standardDialogsSpeakKorean_data()
    {
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("korean");
        QTest::newRow("preview title") << "QPrintPreviewDialog"
                                       << "Print Preview"
                                       << "인쇄 미리 보기";
        QTest::newRow("cancel button") << "QPlatformTheme"
                                       << "Cancel"
                                       << "취소";
        QTest::newRow("print to PDF") << "QPrintDialog"
                                      << "Print to File (PDF)"
                                      << "파일로 인쇄(PDF)";
    }
    void standardDialogsSpeakKorean()
    {
        QFETCH(QString, context);
        QFETCH(QString, english);
        QFETCH(QString, korean);
        // Context and English text together form the lookup key. translate() hands back the
        // English text when it finds no translation, so a missing one fails here with the English
        // words in the message.
        QCOMPARE(QCoreApplication::translate(qPrintable(context), qPrintable(english)), korean);
    }

    // Each row starts over with its own database, settings file and main window. The Small row
    // also goes on to the windows listed at the end of desk().
    void desk_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::newRow("1600x1000") << Large;
        QTest::newRow("1366x768") << Small;
    }
    // Brings the main window through start-up and login, then opens the other windows on its
    // station and database. The steps build on each other: the windows after the login use the
    // station it has filled.
    void desk()
    {
        QFETCH(QSize, screen);
        TestDatabase t;
        Database& db = t.db();
        const DemoResult demo = loadDemoData(db, {120, 30});
        // If the demo data was refused, the test stops here and prints the reason, since the later
        // checks need those rows.
        QVERIFY2(demo.refused.isEmpty(), qPrintable(demo.refused));
        QTemporaryDir dir;
        const QString settings = dir.filePath(QStringLiteral("wexa_cver.ini"));
        {
            // The block ends the QSettings object, whose destructor writes the file, before the
            // main window is given its path.
            QSettings s(settings, QSettings::IniFormat);
            s.setValue(QStringLiteral("SERVER_IP/IP"), QStringLiteral("127.0.0.1"));
            s.setValue(QStringLiteral("Type/S_C"), QStringLiteral("C"));
            s.setValue(QStringLiteral("DATABASE/Driver"), QStringLiteral("QSQLITE"));
        }
        ScriptedDialogs dialogs;
        Tmainf::Options o;
        o.settingsPath = settings;
        o.database = &db;
        o.workstationId = QStringLiteral("00-11-22-33-44-55");
        o.ports = {0, 0, 0, 0};
        // The database, the folder, the dialogs and the options are declared earlier in the
        // function, so they outlive the window that is given them.
        Tmainf m(o, dialogs);
        // The board works on the main window's own station and is wired in before FormShow() and
        // Timer1Timer(), so it is in place when start-up and login run.
        auto* board = new OrderBoard(m.station());
        board->adoptMainControls(m.cbxweekend, m.btnrefresh, m.orderActions());
        m.setBoardWidget(board);
        m.setBoardListener(&board->listener());
        m.resize(screen - Frame);
        m.show();
        m.FormShow();
        QVERIFY(m.startupCompleted());
        const QString password = demo.staffLogins.value(0).password;
        // Timer1Timer() opens the login as a modal dialog and comes back only when that closes.
        // The zero timer is therefore queued beforehand: it fires inside the dialog's own event
        // loop, finds the dialog as the active modal widget and fills it in.
        QTimer::singleShot(0, [&] {
            auto* login = qobject_cast<Tloginf*>(QApplication::activeModalWidget());
            QVERIFY(login);
            login->txtpassword->setText(password);
            login->btnokClick();
        });
        m.Timer1Timer();
        QCOMPARE(m.station().LoggedIn, QStringLiteral("Y"));
        QVERIFY(QTest::qWaitForWindowExposed(&m));
        board->FormClear(QStringLiteral("1"));
        board->Refresh();
        QApplication::processEvents();
        fitsSmallScreen(m, "main window");
        // Only Large promises this; on Small the order lines may need sideways scrolling, and
        // noNumberCut() covers the cells at the view's edge.
        if (screen == Large) {
            // the lines show every column and the total without sideways scrolling
            QVERIFY2(board->grddetail->width() >= board->detailWidthNeeded(),
                     qPrintable(QString::number(board->grddetail->width())));
        }
        save(m, QStringLiteral("main"), screen);
        noNumberCut(*board->grddetail, "order lines");
        noNumberCut(*board->grdmaster, "orders");

        Station& station = m.station();
        {
            // Each window lives in its own block, so it is gone before the next one opens. The
            // partner list is shown maximised, so only its least size is checked and not the size
            // it opens at.
            Tmemberf w(station, board->listener());
            fitsSmallScreen(w, "partner list");
            place(w, screen, true);
            save(w, QStringLiteral("member"), screen);
            noNumberCut(*w.grdmember, "partners");
        }
        {
            Tsalebuyf w(station);
            opensWithin(w, "in/out status");
            place(w, screen, false);
            // The date goes back thirty days before the search handler is called, so that the
            // search and the picture of both grids use the longer period.
            w.dtpdate1_1->setDate(w.dtpdate1_1->date().addDays(-30));
            w.btnsearch1Click();
            save(w, QStringLiteral("salebuy"), screen);
            noNumberCut(*w.grdmaster1, "records");
            noNumberCut(*w.grddetail1, "record lines");
        }
        // Picks the lowest partner key that has a settlement row, so the ledger below has
        // something to show. On an empty table MIN gives NULL, which would turn into 0.
        const qint64 partner =
            db.QueryValue(QStringLiteral(R"(SELECT MIN(member_srl) FROM "sale_settlement")"), {})
                .toLongLong();
        {
            Tpaymentformf w(station, partner, QStringLiteral("2"));
            opensWithin(w, "collections");
            place(w, screen, false);
            save(w, QStringLiteral("payment"), screen);
            noNumberCut(*w.grdsettlement, "ledger");
        }
        {
            QSqlQuery q =
                db.select(QStringLiteral(R"(SELECT m.regdate, m.sale_no, m.member_srl, p.user_company
                FROM "sale_master_tmp" m JOIN "member" p ON p.member_srl = m.member_srl
                ORDER BY m.regdate, m.sale_no)"));
            QVERIFY(q.next());
            Tsaleformf w(station, board->listener());
            // The last argument is the date and the order number joined without a separator:
            // 20110102 and 15 give 2011010215. The number passes through toLongLong(), so it
            // brings no leading zeros.
            w.setPartner(q.value(2).toLongLong(), q.value(3).toString(),
                         q.value(0).toString() + QString::number(q.value(1).toLongLong()));
            // The query object lives to the end of the block, so its result set is released before
            // the window goes on working with the same database.
            q.finish();
            opensWithin(w, "order entry");
            place(w, screen, false);
            save(w, QStringLiteral("sale_form"), screen);
            noNumberCut(*w.grdsale, "order entry lines");
        }
        {
            // The A4 preview as the print buttons open it, with Qt's Korean texts.
            QPrinter printer;
            // PDF output lets the preview open on a machine that has no printer set up.
            printer.setOutputFormat(QPrinter::PdfFormat);
            QPrintPreviewDialog w(&printer);
            QCOMPARE(w.windowTitle(), QStringLiteral("인쇄 미리 보기"));
            place(w, screen, false);
            save(w, QStringLiteral("print_preview"), screen);
        }
        {
            // The print dialog as the preview's print button opens it.
            QPrinter printer;
            QPrintDialog w(&printer);
            place(w, screen, false);
            save(w, QStringLiteral("print_dialog"), screen);
            QStringList buttons;
            // Only visible buttons count, so the dialog has to be shown first. The "&" that marks
            // the shortcut letter is taken out, or "&OK" would not match "OK".
            for (const QPushButton* b : w.findChildren<QPushButton*>())
                if (b->isVisible())
                    buttons << b->text().remove(u'&');
            QVERIFY2(buttons.contains(QStringLiteral("취소")), qPrintable(buttons.join(u',')));
        }
        // The sizes checked below are compared with Small whatever the row, so running them for
        // Large as well would repeat the same test.
        if (screen != Small)
            return;
        // Every other window opens within the small screen too.
        const qint64 member = partner;
        AddressFields address;
        // The list holds functions instead of windows, so each window is built when its turn comes
        // and destroyed before the next. They capture local variables by reference and must not be
        // kept beyond this function.
        const std::vector<std::pair<const char*, std::function<std::unique_ptr<QWidget>()>>> windows{
            {"goods list", [&] { return std::make_unique<Tgoodsf>(station); }},
            {"goods record", [&] { return std::make_unique<Tgoodsformf>(station); }},
            {"goods in/out", [&] { return std::make_unique<Tgoodsfixsalebuyf>(station); }},
            {"price edit", [&] { return std::make_unique<Tpriceeditf>(station); }},
            {"categories", [&] { return std::make_unique<Tcategoryf>(station); }},
            {"settings", [&] { return std::make_unique<Tsetupf>(station, settings); }},
            {"staff record", [&] { return std::make_unique<Tofficemanformf>(station, 0); }},
            {"order history", [&] { return std::make_unique<Tcompanysalef>(station); }},
            {"partner ledger", [&] { return std::make_unique<Tpartnerledgerf>(station, member); }},
            {"partner search", [&] { return std::make_unique<Tmembersearchf>(station, QString()); }},
            {"address search", [&] { return std::make_unique<Tzipcodef>(station, address); }},
            {"discounts", [&] { return std::make_unique<Tdiscountf>(station); }},
            {"groups", [&] { return std::make_unique<Tmembergroupf>(station); }},
            {"levels", [&] { return std::make_unique<Tlevelformf>(station, 2); }},
            {"partner record", [&] { return std::make_unique<Tmemberformf>(station, nullptr, member); }},
            {"daily report", [&] { return std::make_unique<Tsettlementf>(station); }},
            {"receivables", [&] { return std::make_unique<Treceivablef>(station); }},
            {"picking status board", [&] { return std::make_unique<Tpickingstatef>(m.picking()); }},
        };
        for (const auto& [what, make] : windows) {
            const std::unique_ptr<QWidget> w = make();
            opensWithin(*w, what);
            // A plain run only measures these windows; they are shown and painted only when
            // pictures are wanted.
            if (!qEnvironmentVariableIsEmpty("VELMORA_SCREEN_DIR")) {
                place(*w, screen, false);
                // The label becomes a file name: "goods in/out" turns into goods_in_out, as a
                // slash left in would be read as a folder.
                save(*w, QString::fromLatin1(what).replace(u' ', u'_').replace(u'/', u'_'), screen);
            }
        }
    }
};

QTEST_MAIN(TestDeskScreens)
#include "test_desk_screens.moc"
