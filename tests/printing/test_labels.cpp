/*
 * Checks label printing at two levels. LabelPrint is driven with RecordingLabelPrinter, which
 * takes the place of the device and logs its calls as text, so that order and arguments can be
 * compared as one list. PrintOrderLabels is driven through a Station whose LABEL route leads to a
 * PDF, and pdfText turns that back into text for counting pages and contents. Both use a stored
 * order with two goods lines, while ScriptedDialogs keeps the messages shown.
 */
#include "core/database.h"
#include "core/station.h"
#include "printing/label_print.h"
#include "printing/order_print_dialog.h"
#include "printing/printing_fixtures.h"
#include "printing/receipt_output.h"
#include "support/scripted_dialogs.h"
#include "support/test_db.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

// Logs each call before returning, so a failing open or setup is in the list as well. The two
// preset results are 0, meaning success, until a test changes them.
class RecordingLabelPrinter : public LabelPrinter
{
public:
    int openResult = 0, setupResult = 0;
    QStringList calls;
    int LK_OpenPrinter(const QString& name) override
    {
        calls << QStringLiteral("Open|") + name;
        return openResult;
    }
    int LK_SetupPrinter(const QString& w, const QString& h, int o, const QString& g, const QString& go, int d,
                        int s, int c) override
    {
        // arg() fills the lowest remaining placeholders, so these calls have to follow the
        // parameter order.
        calls << QStringLiteral("Setup|%1|%2|%3|%4|%5|%6|%7|%8")
                     .arg(w, h)
                     .arg(o)
                     .arg(g, go)
                     .arg(d)
                     .arg(s)
                     .arg(c);
        return setupResult;
    }
    int LK_StartPage() override
    {
        calls << QStringLiteral("StartPage");
        return 0;
    }
    int LK_PrintDeviceFont(int x, int y, int r, int f, int ws, int hs, int rev, const QString& text) override
    {
        // The text is appended after the formatting, so a % in it cannot be taken for a
        // placeholder.
        calls << QStringLiteral("Font|%1|%2|%3|%4|%5|%6|%7|")
                         .arg(x)
                         .arg(y)
                         .arg(r)
                         .arg(f)
                         .arg(ws)
                         .arg(hs)
                         .arg(rev) +
                     text;
        return 0;
    }
    int LK_PrintBarCode(int x, int y, int r, const QString& type, int n, int w, int h, int hri,
                        const QString& data) override
    {
        calls << QStringLiteral("Bar|%1|%2|%3|%4|%5|%6|%7|%8|")
                         .arg(x)
                         .arg(y)
                         .arg(r)
                         .arg(type)
                         .arg(n)
                         .arg(w)
                         .arg(h)
                         .arg(hri) +
                     data;
        return 0;
    }
    int LK_EndPage() override
    {
        calls << QStringLiteral("EndPage");
        return 0;
    }
    int LK_ClosePrinter() override
    {
        calls << QStringLiteral("Close");
        return 0;
    }
};

// Needs the pdftotext program on the search path; the "-" sends its text to standard output. If it
// cannot be started, the result is empty and the callers' content checks fail.
QString pdfText(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

const QString kNoData = QStringLiteral("출력할 데이터가 존재하지 않습니다.");

} // namespace

class TestLabels : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Three copies give three identical pages within one open and close, and the number printed is
    // returned. The 2 in brackets counts the goods lines and is not the state argument:
    // rendersLabelsToPdf passes state "1" and expects the same 2.
    void callSequenceAndValues()
    {
        TestDatabase t;
        insertPrintPartner(t.db());
        insertPrintOrder(t.db(), QStringLiteral("20110305"), 12);
        ScriptedDialogs dialogs;
        RecordingLabelPrinter printer;
        QCOMPARE(LabelPrint(t.db(), dialogs, printer, 80, 40, QStringLiteral("20110305"), 12, 7,
                            QStringLiteral("3"), QStringLiteral("2")),
                 3);
        // The text rows are 60 units apart, from y = 10 to 250, with the barcode below at 320. Its
        // data is the date and the order number padded to five digits: 20110305 and 12 give
        // 2011030500012.
        QStringList page{"StartPage",
                         "Font|2|10|0|8|1|2|0|7 한빛상회 (2)",
                         "Font|2|70|0|8|1|2|0|02-555-0101",
                         "Font|2|130|0|8|1|2|0|서울시 강남구 역삼동 ",
                         "Font|2|190|0|8|1|2|0|12-3 아파트 101호",
                         "Font|2|250|0|8|1|2|0|2011년 03월 05일",
                         "Bar|40|320|0|3|2|4|96|1|2011030500012",
                         "EndPage"};
        const QStringList expected = QStringList{"Open|SEWOO Label Printer", "Setup|76|38|0|3.1|0|8|6|1"} +
                                     page + page + page + QStringList{"Close"};
        QCOMPARE(printer.calls, expected);
        QVERIFY(dialogs.shown.isEmpty());

        // Completed orders count their lines in sale_detail.
        printer.calls.clear();
        // State "3" looks in sale_detail, where this order has no rows, so the order that printed
        // above now counts as missing. The log was emptied first so that only this call is judged.
        QCOMPARE(LabelPrint(t.db(), dialogs, printer, 80, 40, QStringLiteral("20110305"), 12, 7,
                            QStringLiteral("1"), QStringLiteral("3")),
                 0);
        QCOMPARE(dialogs.shown.size(), 1);
        QCOMPARE(dialogs.shown[0].text, kNoData);
        QVERIFY(printer.calls.isEmpty());
    }

    // Each row spoils one condition; "no lines" asks for order 13 while only 12 is stored. The
    // numbers are cast because a column takes only its exact type, and a plain 12 is an int.
    void missingDataAndDatabaseErrorsPrintNothing_data()
    {
        QTest::addColumn<QString>("regdate");
        QTest::addColumn<qint64>("saleNo");
        QTest::addColumn<qint64>("member");
        QTest::addColumn<bool>("dropMember");
        QTest::newRow("no date") << " " << qint64(12) << qint64(7) << false;
        QTest::newRow("order 0") << "20110305" << qint64(0) << qint64(7) << false;
        QTest::newRow("partner 0") << "20110305" << qint64(12) << qint64(0) << false;
        QTest::newRow("no lines") << "20110305" << qint64(13) << qint64(7) << false;
        QTest::newRow("database error") << "20110305" << qint64(12) << qint64(7) << true;
    }
    void missingDataAndDatabaseErrorsPrintNothing()
    {
        QFETCH(QString, regdate);
        QFETCH(qint64, saleNo);
        QFETCH(qint64, member);
        QFETCH(bool, dropMember);
        TestDatabase t;
        insertPrintPartner(t.db());
        insertPrintOrder(t.db(), QStringLiteral("20110305"), 12);
        // The table is dropped after the fixtures are in, so only LabelPrint meets the failing
        // query. It reports this with the same message as missing data and lets no exception out.
        if (dropMember)
            t.db().ExecCommand(QStringLiteral(R"(DROP TABLE "member")"));
        ScriptedDialogs dialogs;
        RecordingLabelPrinter printer;
        QCOMPARE(LabelPrint(t.db(), dialogs, printer, 80, 40, regdate, saleNo, member, QStringLiteral("1"),
                            QStringLiteral("2")),
                 0);
        // The data is checked before the printer is touched: not even an open is logged.
        QVERIFY(printer.calls.isEmpty());
        QCOMPARE(dialogs.shown.size(), 1);
        QCOMPARE(dialogs.shown[0].caption, QStringLiteral("데이터 확인"));
        QCOMPARE(dialogs.shown[0].type, 1);
        QCOMPARE(dialogs.shown[0].text, kNoData);
    }

    void printerErrorsAndNoCopies()
    {
        TestDatabase t;
        insertPrintPartner(t.db());
        insertPrintOrder(t.db(), QStringLiteral("20110305"), 12);
        // One pass fails at opening and the other at setup, with a positive and a negative code,
        // so checking only for values below 0 would miss a failure. The code ends the message.
        for (const bool atOpen : {true, false}) {
            ScriptedDialogs dialogs;
            RecordingLabelPrinter printer;
            (atOpen ? printer.openResult : printer.setupResult) = atOpen ? 5 : -7;
            QCOMPARE(LabelPrint(t.db(), dialogs, printer, 80, 40, QStringLiteral("20110305"), 12, 7,
                                QStringLiteral("2"), QStringLiteral("2")),
                     0);
            // The printer is closed exactly once in both passes, even when the opening itself
            // failed.
            QCOMPARE(printer.calls.last(), QStringLiteral("Close"));
            QCOMPARE(printer.calls.count(QStringLiteral("Close")), 1);
            QVERIFY(!printer.calls.contains(QStringLiteral("StartPage")));
            QCOMPARE(dialogs.shown.size(), 1);
            QCOMPARE(dialogs.shown[0].caption, QStringLiteral("프린터확인"));
            QCOMPARE(dialogs.shown[0].text, atOpen ? QStringLiteral("프린터와 연결 할 수 없습니다.5")
                                                   : QStringLiteral("프린터와 연결 할 수 없습니다.-7"));
        }
        ScriptedDialogs dialogs;
        RecordingLabelPrinter printer;
        // Zero copies is no error: the printer is opened, set up and closed without a page.
        QCOMPARE(LabelPrint(t.db(), dialogs, printer, 80, 40, QStringLiteral("20110305"), 12, 7,
                            QStringLiteral("0"), QStringLiteral("2")),
                 0);
        QCOMPARE(printer.calls,
                 (QStringList{"Open|SEWOO Label Printer", "Setup|76|38|0|3.1|0|8|6|1", "Close"}));
    }

    // A page count of 0 means that no file is created and no message shown. Width 39 and height 19
    // are each refused while the other dimension keeps an accepted value, and an empty copies box
    // counts as 1.
    void rendersLabelsToPdf_data()
    {
        QTest::addColumn<QString>("use");
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("height");
        QTest::addColumn<QString>("copies");
        QTest::addColumn<int>("pages");
        QTest::newRow("two copies") << "Y"
                                    << "80"
                                    << "40"
                                    << "2" << 2;
        QTest::newRow("empty box prints one") << "Y"
                                              << "80"
                                              << "40"
                                              << "" << 1;
        QTest::newRow("not in use") << "N"
                                    << "80"
                                    << "40"
                                    << "1" << 0;
        QTest::newRow("width 39") << "Y"
                                  << "39"
                                  << "40"
                                  << "1" << 0;
        QTest::newRow("height 19") << "Y"
                                   << "80"
                                   << "19"
                                   << "1" << 0;
    }
    void rendersLabelsToPdf()
    {
        QFETCH(QString, use);
        QFETCH(QString, width);
        QFETCH(QString, height);
        QFETCH(QString, copies);
        QFETCH(int, pages);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("labels.pdf"));
        // The route sends the labels to a file in dir. The station holds only a pointer to the
        // printers, so they are declared before it and outlive it.
        StationPrinters printers(PrinterRoutes{{{QStringLiteral("LABEL"), QStringLiteral("pdf:") + pdf}}});
        TestDatabase t;
        ScriptedDialogs dialogs;
        Station st(t.db(), dialogs);
        st.printers = &printers;
        st.LabelUse = use;
        st.LabelWidth = width;
        st.LabelHeight = height;
        insertPrintPartner(t.db(), 7, 3000000000);
        insertPrintOrder(t.db(), QStringLiteral("20110305"), 12);
        PrintOrderLabels(st, {QStringLiteral("20110305"), 12, 7, QStringLiteral("1")}, copies);
        QVERIFY(dialogs.shown.isEmpty());
        if (pages == 0) {
            QVERIFY(!QFile::exists(pdf));
            return;
        }
        // If the variable names a directory, a PDF is kept there, even when the checks below fail.
        // QFile::copy does not overwrite, so an existing labels.pdf stays and later rows do not
        // replace it.
        if (qEnvironmentVariableIsSet("VELMORA_KEEP_PDF"))
            QFile::copy(pdf, qEnvironmentVariable("VELMORA_KEEP_PDF") + QStringLiteral("/labels.pdf"));
        const QString text = pdfText(pdf);
        // pdftotext ends each page with a form feed, so their number is the number of labels.
        QCOMPARE(text.count(u'\f'), pages);
        for (const QString& s : {QStringLiteral("7 한빛상회 (2)"), QStringLiteral("02-555-0101"),
                                 QStringLiteral("서울시 강남구 역삼동"), QStringLiteral("12-3 아파트 101호"),
                                 QStringLiteral("2011년 03월 05일"), QStringLiteral("2011030500012")})
            QVERIFY2(text.count(s) == pages, qPrintable(s + u'\n' + text));
    }
};

QTEST_MAIN(TestLabels)
#include "test_labels.moc"
