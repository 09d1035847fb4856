// The daily report: settlement records of a period with their totals, the filters, the
// CSV file and the A4 list.

#include "core/grid_model.h"
#include "partners/partner_fixture.h"
#include "printing/band_report.h"
#include "reports/settlement_report.h"
#include "reports/settlement_window.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPdfWriter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

// Runs the daily report window against a seeded database and checks what reaches the grid, the
// total boxes, the CSV file and the print callback. A Record is written by insertSettlement into
// the outbound or inbound table, ReportFixture seeds both tables, and the tests build a
// Tsettlementf on the fixture's station. Rows must be inserted before FormShow or btnsearchClick,
// because those calls fill the grid that the checks read. The fixture records the dialogs and
// printA4 can be replaced, so results are read back without a user or a printer.
struct Record
{
    qint64 srl = 0;
    qint64 member = 0;
    // 0 is a delivery, 1 a return and 2 a payment. The kind combo box is one ahead of this value,
    // as its index 0 means no filter.
    qint64 datatype = 0;
    qint64 price = 0;
    qint64 pay = 0;
    // Date the record was written, as yyyyMMdd. The window's search goes by this date, while the
    // printed list goes by regdate; record 6 of the fixture has the two differ to tell them apart.
    QString saveDate = QStringLiteral("20240315");
    QString saveTime = QStringLiteral("090000");
    QString regdate = QStringLiteral("20240315");
    qint64 before = 0;
    qint64 discount = 0;
};

// Table and price column names cannot be bound as SQL parameters, so they are put in with arg(),
// while the values are bound. The closing balance is derived as before + price - pay: record 1
// gives 20000 + 100000 - 0 = 120000. The fixed regtime '101112' is what the tests expect to see as
// 10:11:12.
void insertSettlement(Database& db, bool inbound, const Record& r)
{
    db.ExecCommand(
        QStringLiteral(R"(INSERT INTO "%1" (settlement_srl, member_srl, regdate, regtime, total_tab, %2,
            pay_price, discount_price, end_total_tab, datatype, save_regdate, save_regtime, officeman_srl, officeman_name)
        VALUES (:vsrl, :vmember, :vregdate, '101112', :vbefore, :vprice, :vpay, :vdiscount, :vafter, :vtype,
            :vsavedate, :vsavetime, 2, '김직원'))")
            .arg(inbound ? QStringLiteral("buy_settlement") : QStringLiteral("sale_settlement"),
                 inbound ? QStringLiteral("buy_price") : QStringLiteral("sale_price")),
        {{"vsrl", r.srl},
         {"vmember", r.member},
         {"vregdate", r.regdate},
         {"vbefore", r.before},
         {"vprice", r.price},
         {"vpay", r.pay},
         {"vdiscount", r.discount},
         {"vafter", r.before + r.price - r.pay},
         {"vtype", r.datatype},
         {"vsavedate", r.saveDate},
         {"vsavetime", r.saveTime}});
}

// Adds the settlement records to the database of PartnerFixture. Tests declare the window after
// this fixture, so the window is destroyed before the station it was given. Many expected values
// below depend on these amounts, so changing one means recomputing the screen totals, the CSV row
// and the printed page sum.
struct ReportFixture : PartnerFixture
{
    ReportFixture()
    {
        // The comma and the quotes in the name are there for the CSV test, which needs a field
        // that breaks if it is written without quoting.
        insertPartner(db, {.srl = 1, .company = QStringLiteral("한빛, \"상회\""), .group = 1});
        insertPartner(db, {.srl = 2, .company = QStringLiteral("한길마트"), .group = 2});
        insertPartner(db, {.srl = 3, .company = QStringLiteral("대한식품"), .level = 112, .userType = 1});
        // outbound: a delivery, a return, a payment, a record of a deleted partner, one from
        // the day before and one written the day after its business date
        insertSettlement(
            db, false,
            {.srl = 1, .member = 1, .datatype = 0, .price = 100000, .saveTime = "080000", .before = 20000});
        insertSettlement(db, false,
                         {.srl = 2, .member = 2, .datatype = 1, .price = 15000, .saveTime = "090000"});
        // Pays 50,000 with a discount of 500. The discount has its own column, and the settled
        // total expects 50,000, without the 500.
        insertSettlement(db, false,
                         {.srl = 3,
                          .member = 1,
                          .datatype = 2,
                          .price = 0,
                          .pay = 50000,
                          .saveTime = "100000",
                          .discount = 500});
        // No partner 99 is inserted. The record must still be listed under a placeholder name and
        // still count in the sales total: 100,000 + 7,000 = 107,000.
        insertSettlement(db, false,
                         {.srl = 4, .member = 99, .datatype = 0, .price = 7000, .saveTime = "110000"});
        // Both dates lie before the 15th, so neither the grid nor the printed list may contain it.
        // If it slipped into the period, its price of 1 would turn the sales total into 107,001.
        insertSettlement(db, false,
                         {.srl = 5,
                          .member = 2,
                          .datatype = 0,
                          .price = 1,
                          .saveDate = "20240314",
                          .regdate = "20240314"});
        // Absent from the grid for the 15th because it was saved on the 16th, but present in the
        // printed list for the 15th because its regdate falls there.
        insertSettlement(db, false,
                         {.srl = 6,
                          .member = 2,
                          .datatype = 0,
                          .price = 3000,
                          .saveDate = "20240316",
                          .regdate = "20240315"});
        // inbound
        insertSettlement(db, true, {.srl = 1, .member = 3, .datatype = 0, .price = 300000});
        insertSettlement(db, true,
                         {.srl = 2, .member = 3, .datatype = 1, .price = 20000, .saveTime = "100000"});
        insertSettlement(db, true,
                         {.srl = 3, .member = 3, .datatype = 2, .pay = 250000, .saveTime = "110000"});
    }
};

// Reads one column from top to bottom through the model's own row bounds, so the header is left
// out. cell() takes the column first, unlike QAbstractItemModel::index(), which takes the row
// first.
QStringList column(GridModel& g, int col)
{
    QStringList out;
    for (int r = g.firstDataRow(); r <= g.lastDataRow(); ++r)
        out << g.cell(col, r);
    return out;
}

// The final "-" makes pdftotext write to standard output, and -layout keeps the text roughly where
// it stands on the page. If the program cannot start, the result is an empty string and the
// caller's text checks fail.
QString pdfText(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class TestDailyReport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // FormShow already runs the first search, for outbound records on the 15th, so the grid is
    // checked before any click. Switching to inbound needs the radio button and then a new search,
    // and the totals of the other direction must go back to 0.
    void outboundAndInboundWithTotals()
    {
        ReportFixture f;
        Tsettlementf w(f.station);
        w.FormShow();
        QCOMPARE(w.dtpdate1->date(), QDate(2024, 3, 15));
        QVERIFY(w.rdoout->isChecked());
        QCOMPARE(w.cbxdatatype->currentText(), QStringLiteral("구 분"));
        QCOMPARE(w.cbxgroup->count(), 4); // "거래처그룹" and three groups
        GridModel& g = w.settlementModel();
        QCOMPARE(column(g, 1),
                 (QStringList{"한빛, \"상회\"", "한길마트", "한빛, \"상회\"", "삭제된 거래처"}));
        QCOMPARE(column(g, 9), (QStringList{"거래", "반품", "결제", "거래"}));
        // The cells hold raw values, "100000" without separators; grouping appears in the display
        // role checked below. The last three columns are the datatype, the settlement number and
        // the direction, 2 for outbound and 1 for inbound.
        QCOMPARE(g.rowCells(1),
                 (QStringList{"1", "한빛, \"상회\"", "2024-03-15", "10:11:12", "20000", "100000", "0", "0",
                              "120000", "거래", "2", "김직원", "20240315", "101112", "0", "1", "2"}));
        // Model rows start at 0 on the first data row, while cell() and rowCells() count the
        // header as row 0. Model row 0 here is therefore the row read as rowCells(1) above.
        QCOMPARE(g.data(g.index(0, 5), Qt::DisplayRole).toString(), QStringLiteral("100,000"));
        QCOMPARE(g.data(g.index(2, 7), Qt::DisplayRole).toString(), QStringLiteral("500"));
        QCOMPARE(g.data(g.index(2, 1), Qt::BackgroundRole).value<QColor>(), QColor(0xCF, 0xDF, 0xFA));
        QCOMPARE(g.data(g.index(1, 1), Qt::BackgroundRole).value<QColor>(), QColor(0xFE, 0xD3, 0xD3));
        QCOMPARE(w.txtoutsale->text(), QStringLiteral("107,000"));
        QCOMPARE(w.txtoutreturn->text(), QStringLiteral("15,000"));
        QCOMPARE(w.txtoutsettle->text(), QStringLiteral("50,000"));
        QCOMPARE(w.txtinbuy->text(), QStringLiteral("0"));

        w.rdoin->setChecked(true);
        w.btnsearchClick();
        QCOMPARE(column(g, 16), (QStringList{"1", "1", "1"}));
        QCOMPARE(w.txtinbuy->text(), QStringLiteral("300,000"));
        QCOMPARE(w.txtinreturn->text(), QStringLiteral("20,000"));
        QCOMPARE(w.txtinsettle->text(), QStringLiteral("250,000"));
        QCOMPARE(w.txtoutsale->text(), QStringLiteral("0"));
    }

    // kind and group are combo box indexes, not database values, and 0 leaves that filter off.
    // Kind 2 thus selects datatype 1, and group index 3 selects group 2, to which partner 2
    // belongs.
    void filters_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("group");
        QTest::addColumn<QStringList>("settlements");
        QTest::newRow("name prefix") << "한빛" << 0 << 0 << QStringList{"1", "3"};
        QTest::newRow("prefix only, not inside") << "마트" << 0 << 0 << QStringList{};
        // As an unescaped LIKE wildcard, "%" would match the named partners; taken as a plain
        // character it matches none, since no name begins with it.
        QTest::newRow("percent is a letter") << "%" << 0 << 0 << QStringList{};
        QTest::newRow("returns") << "" << 2 << 0 << QStringList{"2"};
        QTest::newRow("payments") << "" << 3 << 0 << QStringList{"3"};
        QTest::newRow("group 2") << "" << 0 << 3 << QStringList{"2"};
    }
    void filters()
    {
        QFETCH(QString, keyword);
        QFETCH(int, kind);
        QFETCH(int, group);
        QFETCH(QStringList, settlements);
        ReportFixture f;
        Tsettlementf w(f.station);
        w.FormShow();
        w.txtkeyword->setText(keyword);
        w.cbxdatatype->setCurrentIndex(kind);
        w.cbxgroup->setCurrentIndex(group);
        w.btnsearchClick();
        QStringList got = column(w.settlementModel(), 15);
        // A search without results leaves a blank row in the grid, which column() returns as an
        // empty string. Dropping it lets the expected list be simply empty.
        got.removeAll(QString());
        QCOMPARE(got, settlements);
        // The search clears the keyword box after using it, so a caller has to set the text again
        // before another search by name.
        QCOMPARE(w.txtkeyword->text(), QString());
    }

    void doubleClickNarrowsToThePartner()
    {
        ReportFixture f;
        Tsettlementf w(f.station);
        w.FormShow();
        // Widening the period to the 16th brings in record 6 of partner 2, so the lists below also
        // show that the kind and partner filters keep it out.
        w.dtpdate2->setDate(QDate(2024, 3, 16));
        w.cbxdatatype->setCurrentIndex(3);
        w.btnsearchClick();
        QCOMPARE(column(w.settlementModel(), 15), QStringList{"3"});
        // The arguments are column, then row, with row 0 as the header. Row 1 holds payment 3 of
        // partner 1; the click drops the payments filter and finds delivery 1 of the same partner
        // too.
        w.grdsettlementDblClickCell(1, 1); // 한빛: every kind again
        QCOMPARE(column(w.settlementModel(), 15), (QStringList{"1", "3"}));
        QCOMPARE(w.cbxdatatype->currentIndex(), 0);
        w.grdsettlementDblClickCell(1, 0); // the header does nothing
        QCOMPARE(column(w.settlementModel(), 15), (QStringList{"1", "3"}));
    }

    // A year of large amounts sums exactly; a total beyond 64 bits shows nothing wrong.
    void totalsAre64Bit()
    {
        PartnerFixture f;
        insertPartner(f.db, {.srl = 1});
        // 2^62 + (2^62 - 1) is 2^63 - 1, the largest signed 64-bit value. A sum passed through
        // double would lose the last digits.
        const qint64 big = qint64(1) << 62;
        insertSettlement(f.db, false, {.srl = 1, .member = 1, .datatype = 0, .price = big});
        insertSettlement(f.db, false, {.srl = 2, .member = 1, .datatype = 0, .price = big - 1});
        Tsettlementf w(f.station);
        w.FormShow();
        QCOMPARE(w.txtoutsale->text(), QStringLiteral("9,223,372,036,854,775,807"));
        // One more unit takes the sum past the 64-bit range. The expected result is a cleared
        // report, with a total of 0 and an empty first row, rather than a wrapped negative number.
        insertSettlement(f.db, false, {.srl = 3, .member = 1, .datatype = 0, .price = 1});
        w.btnsearchClick();
        QCOMPARE(w.txtoutsale->text(), QStringLiteral("0"));
        QVERIFY(w.settlementModel().rowIsEmpty(1));
    }

    // Exports three times: accepted, declined, and into a folder that cannot be created. The
    // dialog count grows by one each time, so the indexes into shown follow that order.
    void csvExport()
    {
        ReportFixture f;
        QTemporaryDir dir;
        Tsettlementf w(f.station);
        // The folder does not exist yet, so the export has to create it before it can write the
        // file.
        w.exportFolder = dir.filePath(QStringLiteral("Velmora"));
        w.FormShow();
        w.btnexcel1Click();
        QCOMPARE(f.dialogs.shown.size(), 1);
        QCOMPARE(f.dialogs.shown[0].caption, QStringLiteral("엑셀변환"));
        QCOMPARE(f.dialogs.shown[0].type, 4);
        const QString written = dir.filePath(QStringLiteral("Velmora/일보 (2024-03-15~2024-03-15).csv"));
        QCOMPARE(f.dialogs.shown[0].text, QStringLiteral("변환 작업이 완료 되었습니다.\r파일: ") +
                                              QDir::toNativeSeparators(written) +
                                              QStringLiteral("\r\r저장한 폴더를 여시겠습니까?"));
        // The first export had no queued answer and its folder was opened. Queuing 2 declines the
        // second question, so openedFolders must still hold a single entry.
        f.dialogs.answers.enqueue(2);
        w.btnexcel1Click(); // declined: no folder opens
        QCOMPARE(f.dialogs.openedFolders, QStringList{QFileInfo(written).absolutePath()});
        QFile file(dir.filePath(QStringLiteral("Velmora/일보 (2024-03-15~2024-03-15).csv")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray csv = file.readAll();
        // The file begins with the UTF-8 byte order mark, which lets spreadsheet programs
        // recognise the encoding of the Korean text.
        QVERIFY(
            csv.startsWith("\xEF\xBB\xBF\"거래처번호\",\"거래처명\",\"일 자\",\"시 간\",\"전미수금액\","));
        // RFC 4180: fields in quotes, a quote inside doubled, lines ended by CR LF
        QVERIFY(csv.contains(
            "\r\n\"1\",\"한빛, \"\"상회\"\"\",\"2024-03-15\",\"10:11:12\",\"20000\",\"100000\",\"0\","
            "\"0\",\"120000\",\"거래\",\"2\",\"김직원\",\"20240315\",\"101112\",\"0\",\"1\",\"2\"\r\n"));
        QVERIFY(csv.contains("\r\n\"99\",\"삭제된 거래처\","));
        if (const QString keep = qEnvironmentVariable("VELMORA_SCREEN_DIR"); !keep.isEmpty())
            file.copy(QDir(keep).filePath(QStringLiteral("daily_report.csv")));

        // a folder that cannot be made: a message, no success
        QFile blocker(dir.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        w.exportFolder = dir.filePath(QStringLiteral("blocker/sub"));
        w.btnexcel1Click();
        QCOMPARE(f.dialogs.shown.size(), 3);
        QCOMPARE(f.dialogs.shown[2].type, 3);
    }

    // A print that went nowhere says what to set up.
    void printGoingNowhereSaysWhatToSetUp_data()
    {
        QTest::addColumn<QString>("preview");
        QTest::addColumn<bool>("stubbed"); // a printer that failed, rather than the real route
        QTest::addColumn<QString>("text");
        QTest::newRow("no printer, no preview")
            << "사용안함" << false
            << "설치된 기본 프린터가 없어 인쇄할 수 없습니다.\r프린터를 설치하여 기본 프린터로 지정하거나, "
               "설 정에서 \"A4 프린터 미리보기\"를 \"사용\"으로 바꾸세요.";
        QTest::newRow("the printer failed") << "사용" << true << "프린터 용지 및 전원상태를 확인하세요.";
    }
    void printGoingNowhereSaysWhatToSetUp()
    {
        QFETCH(QString, preview);
        QFETCH(bool, stubbed);
        QFETCH(QString, text);
        // The row without a stub goes through the real print route, and its message appears just
        // when no default printer exists. The check runs before any window is built.
        if (!stubbed && !QPrinterInfo::defaultPrinter().isNull())
            QSKIP("this machine has a default printer");
        ReportFixture f;
        f.station.A4Preview = preview;
        Tsettlementf w(f.station);
        if (stubbed)
            w.printA4 = [](const BandReport&) { return false; };
        w.FormShow();
        w.btnprintClick();
        QCOMPARE(f.dialogs.shown.size(), 1);
        QCOMPARE(f.dialogs.shown[0].caption, QStringLiteral("프린터"));
        QCOMPARE(f.dialogs.shown[0].text, text);
    }

    // Captures the report handed to printA4 and checks its rows, then renders the same object to a
    // PDF and reads the text back. The row checks come first, so they still run on a machine
    // without pdftotext.
    void printedList()
    {
        ReportFixture f;
        Tsettlementf w(f.station);
        std::optional<BandReport> printed;
        // The report is copied out because the reference is good just for the call. Returning true
        // tells the window that printing worked; an optional left empty would mean that printA4
        // was not called.
        w.printA4 = [&](const BandReport& r) {
            printed = r;
            return true;
        };
        w.FormShow();
        w.btnprintClick();
        QVERIFY(printed);
        QCOMPARE(printed->title.at(0).text, QStringLiteral("2024-03-15~2024-03-15 일보 현황"));
        // by business date, newest record first: record 6 was written the next day
        QCOMPARE(printed->rows.size(), size_t(5));
        QCOMPARE(printed->rows[0], (QStringList{"한길마트", "2024-03-15 10:11:12", "0", "3,000", "0", "0",
                                                "3,000", "거래", "김직원"}));
        QCOMPARE(printed->rows[1].at(0), QStringLiteral("삭제된 거래처"));
        QCOMPARE(printed->rows[2].at(7), QStringLiteral("결제"));
        QCOMPARE(printed->rows[2].at(4), QStringLiteral("50,000"));
        QCOMPARE(printed->rows[4].at(0), QStringLiteral("한빛, \"상회\""));

        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is not installed");
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("daily.pdf"));
        {
            QPdfWriter writer(pdf);
            QVERIFY(printed->render(writer));
        }
        const QString text = pdfText(pdf);
        QVERIFY2(text.contains(QStringLiteral("2024-03-15~2024-03-15 일보 현황")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("거래처명")));
        QVERIFY(text.contains(QStringLiteral("2024-03-15 10:11:12")));
        QVERIFY(text.contains(QStringLiteral("100,000")));
        // 3,000 + 7,000 + 0 + 15,000 + 100,000. The return is added with its positive amount, and
        // record 6 counts here although the screen total leaves it out.
        QVERIFY(text.contains(QStringLiteral("125,000"))); // the page's sum of trade amounts
        const QString keep = qEnvironmentVariable("VELMORA_SCREEN_DIR");
        if (!keep.isEmpty())
            QFile::copy(pdf, QDir(keep).filePath(QStringLiteral("daily_report.pdf")));
    }
};

// Creates the application object that the widgets need before the tests run. The .moc include
// below is required because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestDailyReport)
#include "test_daily_report.moc"
