/*
 * Runs the order board's print handlers and checks where the output goes. Fixture sets up a whole
 * station: a stored order, a receipt device that keeps its bytes, PDF routes for A4 and labels,
 * and a refreshed board. A test picks an output with a radio button, calls the handler, and then
 * looks at the device data, the PDF files and the dialogs, including outputs that must stay
 * untouched.
 */
#include "board/order_board.h"
#include "board/order_board_window.h"
#include "core/grid_model.h"
#include "core/station.h"
#include "printing/printing_fixtures.h"
#include "printing/receipt_output.h"
#include "printing/sheet_bytes.h"
#include "support/capturing_pos_printer.h"
#include "support/scripted_dialogs.h"
#include "support/test_db.h"

#include <QFile>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

QString pdfText(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Member order matters: the paths need dir, the routes need the paths, and the station needs
// database and dialogs. Destruction runs backwards, so the board goes before the station it uses,
// and the folder with the PDFs goes last.
struct Fixture
{
    QTemporaryDir dir;
    QString a4 = dir.filePath(QStringLiteral("a4.pdf"));
    QString labels = dir.filePath(QStringLiteral("labels.pdf"));
    StationPrinters printers{PrinterRoutes{{{QStringLiteral("A4"), QStringLiteral("pdf:") + a4},
                                            {QStringLiteral("LABEL"), QStringLiteral("pdf:") + labels}}}};
    CapturingPosPrinter* device = nullptr;
    TestDatabase t;
    ScriptedDialogs dialogs;
    Station station{t.db(), dialogs};
    std::unique_ptr<OrderBoard> board;

    Fixture()
    {
        // The raw pointer is taken before the move. From then on printers owns the device, and the
        // pointer is valid only as long as that ownership lasts.
        auto d = std::make_unique<CapturingPosPrinter>();
        device = d.get();
        printers.setPosPrinter(std::move(d));
        station.printers = &printers;
        station.BillOutput = QStringLiteral("OPOS");
        station.BillPort = QStringLiteral("COM1");
        station.LabelUse = QStringLiteral("Y");
        insertPrintPartner(t.db());
        insertPrintOrder(t.db());
        // Settings and records are in place before the board is built and refreshed, so a test
        // starts with order 12 selected without clicking a cell.
        board = std::make_unique<OrderBoard>(station);
        board->FormClear(QStringLiteral("1"));
        board->Refresh();
    }
};

} // namespace

class TestPrintButtons : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void receiptA4AndLabelsOfTheSelectedOrder()
    {
        Fixture f;
        QVERIFY(f.board->btnorderprint1->isEnabled() && f.board->btnsticker->isEnabled());
        QCOMPARE(f.board->masterModel(1).cell(MasterCol::SaleNo, 1), QStringLiteral("12"));

        f.board->rdobill1->setChecked(true);
        f.board->btnorderprint1Click();
        // The device gets the same bytes that the sheet tests expect, and no A4 file appears until
        // that output is chosen.
        QCOMPARE(f.device->data, joined(fixtureOpenOrderSheet()));
        QVERIFY(!QFile::exists(f.a4));

        f.board->rdoa41->setChecked(true);
        f.board->btnorderprint1Click();
        const QString a4 = pdfText(f.a4);
        QVERIFY2(a4.contains(QStringLiteral("한빛상회")) && a4.contains(QStringLiteral("신라면")),
                 qPrintable(a4));

        // With the count box empty, one label is printed.
        f.board->txtstickerno->clear();
        f.board->btnstickerClick();
        const QString labels = pdfText(f.labels);
        QCOMPARE(labels.count(u'\f'), 1);
        QVERIFY(labels.contains(QStringLiteral("7 한빛상회 (2)")));
        QVERIFY(f.dialogs.shown.isEmpty());
    }

    // The receipt goes out for the order on screen: a PDA order's from the lower list.
    void receiptOfThePdaOrderOnScreen()
    {
        Fixture f;
        insertPrintOrder(f.t.db(), QStringLiteral("20240105"), 13, 7);
        // Order type 3 puts order 13 in the lower list at the next Refresh, while 12 stays in the
        // upper one. Both have to be there, or the check that 12 is not printed would prove
        // nothing.
        f.t.db().ExecCommand(
            QStringLiteral(R"(UPDATE "sale_master_tmp" SET order_type = 3 WHERE sale_no = 13)"));
        f.board->Refresh();
        f.board->grdmaster2ClickCell(MasterCol::Company, 1);
        f.board->rdobill1->setChecked(true);
        f.board->btnorderprint1Click();
        QVERIFY(f.device->data.contains("2024010500013"));
        QVERIFY(!f.device->data.contains("2024010500012"));
    }

    // With no receipt printer configured the button says what to set up.
    void noReceiptPrinterSaysWhatToSetUp_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("why");
        QTest::newRow("no port") << "DIRECT"
                                 << "없음"
                                 << "감열지 프린터 포트가 \"없음\"으로 설정되어 있습니다.";
        QTest::newRow("parallel port") << "OPOS"
                                       << "LPT1"
                                       << "감열지 프린터 포트 LPT1(으)로는 출력할 수 없습니다.";
        // COM2 lies within the range the message itself offers, so it is the combination with
        // DIRECT that is refused.
        QTest::newRow("direct on COM2") << "DIRECT"
                                        << "COM2"
                                        << "직접 출력(DIRECT)은 COM2 포트를 쓰지 않습니다.";
    }
    void noReceiptPrinterSaysWhatToSetUp()
    {
        QFETCH(QString, output);
        QFETCH(QString, port);
        QFETCH(QString, why);
        Fixture f;
        // The board was built while the station was set to OPOS on COM1, so this works only if the
        // handler reads the settings at the time of printing.
        f.station.BillOutput = output;
        f.station.BillPort = port;
        f.board->rdobill1->setChecked(true);
        f.board->btnorderprint1Click();
        QVERIFY(f.device->data.isEmpty());
        QCOMPARE(f.dialogs.shown.size(), 1);
        QCOMPARE(f.dialogs.shown.first().caption, QStringLiteral("프린터"));
        QCOMPARE(f.dialogs.shown.first().text,
                 why + QStringLiteral(
                           "\r설 정 > 시스템 프린터 설정에서 포트(COM1~COM10)와 출력방식을 지정하세요."));
    }

    void statementOfTheSelectedOrder()
    {
        Fixture f;
        f.board->rdostatement1->setChecked(true);
        f.board->btnorderprint1Click();
        const QString text = pdfText(f.a4);
        // Two copies of the open order: 25 × 1,200 + 3 × 500 on a receivable of 10,000.
        QCOMPARE(text.count(QStringLiteral("거래명세서")), 2);
        QCOMPARE(text.count(QStringLiteral("신라면")), 2);
        // 31,500 is the goods total, and 41,500 the receivable after adding it.
        QVERIFY2(text.contains(QStringLiteral("31,500")) && text.contains(QStringLiteral("41,500")),
                 qPrintable(text));
        QVERIFY(f.device->data.isEmpty());
        QVERIFY(f.dialogs.shown.isEmpty());
    }

    // With no A4 printer, no PDF route and no preview, the A4 sheet and the transaction
    // statement say what to set up.
    void noA4PrinterSaysWhatToSetUp_data()
    {
        QTest::addColumn<bool>("statement");
        QTest::newRow("A4 order sheet") << false;
        QTest::newRow("transaction statement") << true;
    }
    void noA4PrinterSaysWhatToSetUp()
    {
        QFETCH(bool, statement);
        // With a default printer installed the sheet would have somewhere to go and the message
        // would not appear, so such a machine skips the row.
        if (!QPrinterInfo::defaultPrinter().isNull())
            QSKIP("this machine has a default printer");
        Fixture f;
        // Replaces the fixture's printers, whose A4 route would otherwise take the sheet into the
        // PDF.
        StationPrinters none{PrinterRoutes{}};
        f.station.printers = &none;
        f.station.A4Preview = QStringLiteral("사용안함");
        (statement ? f.board->rdostatement1 : f.board->rdoa41)->setChecked(true);
        f.board->btnorderprint1Click();
        QCOMPARE(f.dialogs.shown.size(), 1);
        QCOMPARE(f.dialogs.shown.first().caption, QStringLiteral("프린터"));
        QCOMPARE(
            f.dialogs.shown.first().text,
            QStringLiteral("설치된 기본 프린터가 없어 인쇄할 수 없습니다.\r프린터를 설치하여 기본 프린터로 "
                           "지정하거나, 설 정에서 \"A4 프린터 미리보기\"를 \"사용\"으로 바꾸세요."));
        QVERIFY(!QFile::exists(f.a4));
    }

    // Without master records Refresh leaves nothing selected, and the handlers end without output
    // or message, unlike a missing printer, which is reported.
    void nothingSelectedPrintsNothing()
    {
        Fixture f;
        f.t.db().ExecCommand(QStringLiteral(R"(DELETE FROM "sale_master_tmp")"));
        f.board->Refresh();
        f.board->rdobill1->setChecked(true);
        f.board->btnorderprint1Click();
        f.board->rdoa41->setChecked(true);
        f.board->btnorderprint1Click();
        f.board->btnstickerClick();
        QVERIFY(f.device->data.isEmpty());
        QVERIFY(!QFile::exists(f.a4) && !QFile::exists(f.labels));
        QVERIFY(f.dialogs.shown.isEmpty());
    }
};

// The board consists of widgets, which need the application object that QTEST_MAIN creates.
QTEST_MAIN(TestPrintButtons)
#include "test_print_buttons.moc"
