/*
 * Checks the A4 order sheet at two levels: the page layout computed in memory, and the text of a
 * PDF that was really printed. Both start from an order with numbered lines whose values follow a
 * simple formula, so each column and page sum can be worked out by hand. The PDF tests route the
 * A4 printer to a file and read it back with the external pdftotext program. The last test covers
 * an order without lines and a failing database read.
 */
#include "core/database.h"
#include "core/station.h"
#include "printing/a4_order_sheet.h"
#include "printing/order_print_dialog.h"
#include "printing/printing_fixtures.h"
#include "printing/receipt_output.h"
#include "support/scripted_dialogs.h"
#include "support/test_db.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

// Needs pdftotext on the search path. If it cannot be started, the result is an empty string and
// the checks on the text fail. The -layout option keeps columns side by side, and the final "-"
// sends the text to standard output.
QString pdfText(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Lines 1..n of order 20240105 / 12: goods "G<i>", 30 pieces (12 per case, 6 per pack),
// unit price i won, so line i is worth 30 × i.
void insertNumberedOrder(Database& db, int n, qint64 bigPrice = 0)
{
    // The order itself is stored even when n is 0, which gives an order without lines.
    db.ExecCommand(QStringLiteral(R"(INSERT INTO "sale_master_tmp" (regdate, regtime, sale_no, member_srl)
                                     VALUES ('20240105', '093015', 12, 7))"));
    for (int i = 1; i <= n; ++i)
        db.ExecCommand(
            QStringLiteral(R"(INSERT INTO "sale_detail_tmp" (regdate, sale_no, goods_srl, goods_name,
                                         order_quantity, order_price, box_in_ea, ball_in_ea, detail_no)
                                         VALUES ('20240105', 12, :vi, :vname, 30, :vprice, 12, 6, :vi))"),
            {{"vi", i},
             {"vname", QStringLiteral("G%1").arg(i, 3, 10, QChar(u'0'))},
             {"vprice", i == 1 && bigPrice ? bigPrice : qint64(i)}});
}

} // namespace

class TestA4OrderSheet : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void columnsAndPagesWithTheirSums()
    {
        TestDatabase t;
        insertPrintPartner(t.db());
        insertNumberedOrder(t.db(), 90);
        // Reading and laying out are separate steps, so this test needs neither a printer nor a
        // Station.
        const BandReport r = A4OrderSheetReport(ReadA4OrderSheet(t.db(), QStringLiteral("20240105"), 12, 7));
        // 267 mm between the margins: the title, a column header and the two footers leave
        // 40 rows of 6 mm on the first page, 41 on the next.
        QCOMPARE(r.rowsPerColumn(true), 40);
        QCOMPARE(r.rowsPerColumn(false), 41);
        const QList<BandReport::Page> pages = r.paginate();
        QCOMPARE(pages.size(), 2);
        // Line i is worth 30 × i: lines 1-40, 41-80, 81-90, none.
        QCOMPARE(pages[0].columns[0].first, 0);
        QCOMPARE(pages[0].columns[0].count, 40);
        QCOMPARE(pages[0].columns[0].sum, 24600);
        QCOMPARE(pages[0].columns[1].first, 40);
        QCOMPARE(pages[0].columns[1].sum, 72600);
        QCOMPARE(pages[0].sum, 97200);
        QCOMPARE(pages[1].columns[0].count, 10);
        QCOMPARE(pages[1].columns[0].sum, 25650);
        // The unused second column is still present, with a count of 0.
        QCOMPARE(pages[1].columns[1].count, 0);
        QCOMPARE(pages[1].sum, 25650);
        // 30 pieces with 12 per case and 6 per pack: 2, 1, 0.
        QCOMPARE(r.rows[0], (QStringList{"G001", "2", "1", "0", "1", "30"}));
    }

    void printsToPdf()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("a4.pdf"));
        // The pdf: prefix sends the output for the A4 route to a file, so no real printer is
        // involved.
        StationPrinters printers(PrinterRoutes{{{QStringLiteral("A4"), QStringLiteral("pdf:") + pdf}}});
        TestDatabase t;
        ScriptedDialogs dialogs;
        Station st(t.db(), dialogs);
        st.printers = &printers;
        insertPrintPartner(t.db());
        // A price of 3,000,000,000 does not fit into 32 bits, so this also checks that prices and
        // sums are carried in 64 bits up to the printed page.
        insertNumberedOrder(t.db(), 90, 3000000000);
        PrintOrderA4(st, {QStringLiteral("20240105"), 12, 7, QStringLiteral("1")}, nullptr);
        QVERIFY(dialogs.shown.isEmpty());
        // The temporary directory is deleted when the test ends; with VELMORA_KEEP_PDF set, a copy
        // goes to that directory. QFile::copy does not overwrite, so an older a4.pdf there stays
        // as it is.
        if (qEnvironmentVariableIsSet("VELMORA_KEEP_PDF"))
            QFile::copy(pdf, qEnvironmentVariable("VELMORA_KEEP_PDF") + QStringLiteral("/a4.pdf"));
        const QString text = pdfText(pdf);
        // pdftotext ends each page with a form feed, so the empty piece after the last one has to
        // be dropped.
        const QStringList pages = text.split(u'\f', Qt::SkipEmptyParts);
        QCOMPARE(pages.size(), 2);
        QVERIFY(pages[0].contains(QStringLiteral("한빛상회")) &&
                pages[0].contains(QStringLiteral("02-555-0101")));
        // The partner's details are printed on the first page only.
        QVERIFY(!pages[1].contains(QStringLiteral("한빛상회")));
        // One heading for each of the two columns on the page.
        QCOMPARE(pages[0].count(QStringLiteral("QUANTITY")), 2);
        // The gaps are matched as one or more blanks, because their width depends on the layout.
        QVERIFY(pages[0].contains(
            QRegularExpression(QStringLiteral("G001 +2 +1 +0 +3,000,000,000 +90,000,000,000 "))));
        QVERIFY(pages[1].contains(QRegularExpression(QStringLiteral("G090 +2 +1 +0 +90 +2,700"))));
        QVERIFY(!text.contains(QStringLiteral("G091")));
        // Column sums, then the page sum: line 1 now costs 3,000,000,000 a piece.
        const qint64 first = 90000000000 + 24600 - 30;
        auto f = [](qint64 v) { return QLocale(QLocale::English).toString(v); };
        QVERIFY2(pages[0].contains(f(first)) && pages[0].contains(f(72600)) &&
                     pages[0].contains(f(first + 72600)),
                 qPrintable(pages[0]));
        QVERIFY(pages[1].contains(f(25650)));
        QVERIFY(pages[0].contains(QRegularExpression(QStringLiteral("\\b1\\b"))));
    }

    // An order without lines still prints one page with the partner and the column headings, and
    // no message box. The second half makes the read fail and expects one message box.
    void orderWithoutLinesAndErrors()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("a4.pdf"));
        StationPrinters printers(PrinterRoutes{{{QStringLiteral("A4"), QStringLiteral("pdf:") + pdf}}});
        TestDatabase t;
        ScriptedDialogs dialogs;
        Station st(t.db(), dialogs);
        st.printers = &printers;
        insertPrintPartner(t.db());
        insertNumberedOrder(t.db(), 0);
        PrintOrderA4(st, {QStringLiteral("20240105"), 12, 7, QStringLiteral("1")}, nullptr);
        const QString text = pdfText(pdf);
        QCOMPARE(text.split(u'\f', Qt::SkipEmptyParts).size(), 1);
        QVERIFY(text.contains(QStringLiteral("한빛상회")) && text.contains(QStringLiteral("NAME")));
        // Goods names are padded to three digits, so the numbered lines used here would all start
        // with G0.
        QVERIFY(!text.contains(QStringLiteral("G0")));
        QVERIFY(dialogs.shown.isEmpty());

        // With the table gone the lines cannot be read. The error must not escape from
        // PrintOrderA4; the user gets the general printer message instead.
        t.db().ExecCommand(QStringLiteral(R"(DROP TABLE "sale_detail_tmp")"));
        PrintOrderA4(st, {QStringLiteral("20240105"), 12, 7, QStringLiteral("1")}, nullptr);
        QCOMPARE(dialogs.shown.size(), 1);
        QCOMPARE(dialogs.shown[0].caption, QStringLiteral("프린터"));
        QCOMPARE(dialogs.shown[0].type, 1);
        QCOMPARE(dialogs.shown[0].text, QStringLiteral("프린터 용지 및 전원상태를 확인하세요."));
    }
};

QTEST_MAIN(TestA4OrderSheet)
#include "test_a4_order_sheet.moc"
