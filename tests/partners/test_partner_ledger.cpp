// The partner ledger: opening, running and closing balances across the period's edges,
// and the check against the stored receivable.

#include "core/grid_model.h"
#include "partners/collections.h"
#include "partners/partner_fixture.h"
#include "partners/partner_ledger.h"
#include "partners/partner_ledger_window.h"

#include <QDateEdit>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

// One settlement row to insert. Amounts are positive for returns as well; the datatype (0
// delivery, 1 return, 2 collection) decides which way the balance moves.
struct Movement
{
    // The booking day as yyyyMMdd. The ledger dates and selects its rows by this day, not by the
    // order's date.
    QString saveDate;
    qint64 datatype = 0, amount = 0, pay = 0, discount = 0;
    // The balance before this row. It has to equal the balance after the previous one: 5,000 +
    // 20,000 gives the 25,000 of the second row.
    qint64 before = 0;
};

// Partner 7 with a balance of 5,000 brought in before its first row; rows one a day:
//   01-10 delivery 20,000 → 25,000     01-25 collection 10,000 + 1,000 discount → 14,000
//   02-01 delivery 30,000 → 44,000     02-05 return 4,000 → 40,000
//   02-10 collection 15,000 → 25,000   02-28 delivery 7,000 → 32,000
//   03-05 delivery 3,000 → 35,000
void insertLedger(Database& db, qint64 stored)
{
    // The stored receivable is a parameter of its own, apart from the movements, so a caller can
    // make it agree with them (35,000) or not.
    db.ExecCommand(
        QStringLiteral(R"(INSERT INTO "member" (member_srl, user_company, user_tel, user_type, total_tab)
                                     VALUES (7, '한빛상회', '0211', 2, :vtab))"),
        {{"vtab", stored}});
    // The ledger finds this name by order date and number. The third movement gets sale_no 3 and,
    // unlike the other deliveries, keeps 20240201 as its regdate, so that the two meet.
    db.ExecCommand(
        QStringLiteral(R"(INSERT INTO "sale_master" (regdate, sale_no, sale_name, member_srl, sale_type)
                                     VALUES ('20240201', 3, '신라면 외 2건', 7, 0))"));
    const QList<Movement> rows{{"20240110", 0, 20000, 0, 0, 5000},  {"20240125", 2, 0, 10000, 1000, 25000},
                               {"20240201", 0, 30000, 0, 0, 14000}, {"20240205", 1, 4000, 0, 0, 44000},
                               {"20240210", 2, 0, 15000, 0, 40000}, {"20240228", 0, 7000, 0, 0, 25000},
                               {"20240305", 0, 3000, 0, 0, 32000}};
    qint64 srl = 0;
    for (const Movement& m : rows) {
        // Counts from 1 and serves both as settlement_srl and, except for collections, as sale_no.
        ++srl;
        // Deliveries carry the order's date (here the day before they were booked).
        const QString regdate =
            m.datatype == 2 ? m.saveDate
                            : QDate::fromString(m.saveDate, "yyyyMMdd").addDays(-1).toString("yyyyMMdd");
        // end_total_tab is written as 0 in each row, so an expected balance such as 44,000 cannot
        // have been read from that column.
        db.ExecCommand(
            QStringLiteral(R"(INSERT INTO "sale_settlement" (settlement_srl, regdate, regtime, sale_no,
                                            member_srl, total_tab, sale_price, pay_price, discount_price, end_total_tab,
                                            datatype, save_regdate, save_regtime, officeman_name)
            VALUES (:vsrl, :vregdate, '100000', :vno, 7, :vbefore, :vamount, :vpay, :vdiscount, 0, :vtype, :vsave,
                    '100000', '김직원'))"),
            {{"vsrl", srl},
             {"vregdate", m.saveDate == u"20240201" ? QStringLiteral("20240201") : regdate},
             {"vno", m.datatype == 2 ? 0 : srl},
             {"vbefore", m.before},
             {"vamount", m.amount},
             {"vpay", m.pay},
             {"vdiscount", m.discount},
             {"vtype", m.datatype},
             {"vsave", m.saveDate}});
    }
}

} // namespace

class TestPartnerLedger : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void balancesAcrossThePeriodEdges()
    {
        PartnerFixture f;
        insertLedger(f.db, 35000);
        // The last argument stands for today. Both ends of the period belong to it: the deliveries
        // of 1 and 28 February are the first and last of the four entries.
        const PartnerLedger l =
            ReadPartnerLedger(f.db, 7, QDate(2024, 2, 1), QDate(2024, 2, 28), QDate(2024, 3, 15));
        QCOMPARE(l.opening, 14000); // 5,000 + 20,000 − 11,000
        QCOMPARE(l.entries.size(), size_t(4));
        QCOMPARE(l.entries[0].balance, 44000);
        QCOMPARE(l.entries[0].kind, QStringLiteral("출고"));
        QCOMPARE(l.entries[0].content, QStringLiteral("신라면 외 2건"));
        QCOMPARE(l.entries[1].balance, 40000);
        QCOMPARE(l.entries[1].kind, QStringLiteral("반품"));
        QCOMPARE(l.entries[2].balance, 25000);
        QCOMPARE(l.entries[2].kind, QStringLiteral("수금"));
        QCOMPARE(l.entries[2].pay, 15000);
        QCOMPARE(l.entries[3].balance, 32000);
        QCOMPARE(l.closing, 32000);
        // Returns are totalled apart from deliveries: 30,000 + 7,000 = 37,000. The totals lead
        // from opening to closing balance: 14,000 + 37,000 − 4,000 − 15,000 = 32,000.
        QCOMPARE(l.amountTotal, 37000);
        QCOMPARE(l.returnTotal, 4000);
        QCOMPARE(l.payTotal, 15000);
        // A period that ends before today is not compared with today's receivable.
        QVERIFY(!l.checked);
        QVERIFY(!l.mismatch());

        // The period that starts with the first row opens with the balance brought in.
        const PartnerLedger all =
            ReadPartnerLedger(f.db, 7, QDate(2024, 1, 1), QDate(2024, 3, 15), QDate(2024, 3, 15));
        QCOMPARE(all.opening, 5000);
        QCOMPARE(all.entries.size(), size_t(7));
        QCOMPARE(all.closing, 35000);
        // This period ends today, so its closing balance is compared with the stored receivable,
        // and both are 35,000.
        QVERIFY(all.checked);
        QVERIFY(!all.mismatch());

        // The A4 list: opening line, four movements, closing line.
        const BandReport r = PartnerLedgerReport(l);
        QCOMPARE(r.rows.size(), size_t(6));
        QCOMPARE(r.rows.front(), (QStringList{"2024-02-01", "", "전기이월", "", "", "", "14,000"}));
        // The printed day is the booking day; the regdate of this return is 2024-02-04. Returns
        // carry a minus sign in the amount column.
        QCOMPARE(r.rows[2], (QStringList{"2024-02-05", "반품", "반품", "-4,000", "", "", "40,000"}));
        // The closing line shows the net amount, 37,000 − 4,000 = 33,000, then the collections,
        // the discounts and the balance.
        QCOMPARE(r.rows.back(),
                 (QStringList{"2024-02-28", "", "기말잔액", "33,000", "15,000", "0", "32,000"}));
    }

    // A balance brought in with no movement before the period opens the ledger, and a
    // collection moves it from there: before, across and after the movement.
    void aBalanceBroughtInOpensTheLedger()
    {
        PartnerFixture f;
        // Partner 8 has no settlement rows at all, so the 500,000 can come from nowhere but
        // total_tab.
        f.db.ExecCommand(
            QStringLiteral(R"(INSERT INTO "member" (member_srl, user_company, user_tel, user_type, total_tab)
                                         VALUES (8, '새벽상회', '0212', 2, 500000))"));
        struct Case
        {
            QDate from, to, today;
            qint64 opening, closing;
            size_t entries;
            bool checked;
        };
        const QDate mar1(2024, 3, 1), mar10(2024, 3, 10), mar15(2024, 3, 15), mar20(2024, 3, 20);
        const auto check = [&](const QList<Case>& cases) {
            for (const Case& c : cases) {
                // Names the period in a failure message, because the cases share one line of code
                // and the line number alone would not tell them apart.
                const QString at = c.from.toString(Qt::ISODate) + u'~' + c.to.toString(Qt::ISODate);
                const PartnerLedger l = ReadPartnerLedger(f.db, 8, c.from, c.to, c.today);
                QVERIFY2(l.opening == c.opening, qPrintable(at + u' ' + QString::number(l.opening)));
                QVERIFY2(l.closing == c.closing, qPrintable(at + u' ' + QString::number(l.closing)));
                QVERIFY2(l.entries.size() == c.entries, qPrintable(at));
                QVERIFY2(l.checked == c.checked && !l.mismatch(), qPrintable(at));
            }
        };
        check({{mar1, mar15, mar15, 500000, 500000, 0, true}});

        // Takes 100,000 off the 500,000 and adds the partner's first movement. From here on
        // total_tab alone no longer gives the balance that was brought in.
        const CollectionRequest pay{8, QStringLiteral("2"), 500000, 100000, 0, 2, QStringLiteral("김직원")};
        QCOMPARE(RecordCollection(f.db, pay).outcome, CollectionOutcome::Saved);
        // The first period contains the collection: 500,000 opens, 400,000 closes. The second ends
        // before it and must still show 500,000 although total_tab is now lower; as it ends before
        // today it is not checked. The third starts after it, so the reduced balance is already
        // its opening.
        check({{mar1, mar15, mar15, 500000, 400000, 1, true},
               {mar1, mar10, mar15, 500000, 500000, 0, false},
               {mar20, mar20, mar20, 400000, 400000, 0, true}});
    }

    void windowShowsAMismatchInRed()
    {
        PartnerFixture f;
        insertLedger(f.db, 36000); // the stored receivable is 1,000 off the ledger's 35,000
        Tpartnerledgerf w(f.station, 7);
        struct
        {
            std::vector<QStringList> rows;
        } catcher;
        // Takes the place of the printer: keeps the rows for the checks below and reports success,
        // after which the window shows no dialog.
        w.printA4 = [&](const BandReport& r) {
            catcher.rows = r.rows;
            return true;
        };
        // Sets the default period, from 1 January up to the fixture's day, and loads it. All seven
        // movements fall inside.
        w.FormShow();
        QCOMPARE(w.dtpdate1->date(), QDate(2024, 1, 1));
        QCOMPARE(w.dtpdate2->date(), QDate(2024, 3, 15));
        GridModel& g = w.ledgerModel();
        // The opening line plus seven movements. The closing balance is not a data row; it stands
        // in the footer.
        QCOMPARE(g.dataRowCount(), 8);
        QCOMPARE(g.cell(LedgerCol::Content, 1), QStringLiteral("전기이월"));
        QCOMPARE(g.cell(LedgerCol::Balance, 1), QStringLiteral("5000"));
        QCOMPARE(g.cell(LedgerCol::Balance, 8), QStringLiteral("35000"));
        // The footer is the grid's last row. Its cells hold formatted text (35,000), whereas the
        // data cells hold the raw number (35000).
        const int footer = g.RowCount() - 1;
        QCOMPARE(g.cell(LedgerCol::Balance, footer), QStringLiteral("35,000"));
        QCOMPARE(w.lblcheck->text(), QStringLiteral("원장 잔액 35,000 ≠ 저장된 미수금 36,000"));
        QVERIFY(w.lblcheck->styleSheet().contains(QStringLiteral("#d00000")));
        // cell() takes the grid's own row number, but a model index needs the row as displayed,
        // and viewRow() converts between them.
        QCOMPARE(g.data(g.index(g.viewRow(8), LedgerCol::Balance), Qt::ForegroundRole).value<QColor>(),
                 QColor(0xD0, 0x00, 0x00));

        w.btnprintClick();
        QCOMPARE(catcher.rows.back()[2],
                 QStringLiteral("※ 원장 잔액과 저장된 미수금이 다릅니다 (미수금 36,000)"));
        QVERIFY(f.dialogs.shown.isEmpty());
        // A print that went nowhere is told, not dropped.
        w.printA4 = [](const BandReport&) { return false; };
        w.btnprintClick();
        QCOMPARE(f.dialogs.shown.size(), 1);
        QCOMPARE(f.dialogs.shown[0].caption, QStringLiteral("프린터"));

        // Mended: the check reads as agreeing and nothing is red.
        f.db.ExecCommand(QStringLiteral(R"(UPDATE "member" SET total_tab = 35000 WHERE member_srl = 7)"));
        // Searching again must reread the stored receivable as well as the movements, or the old
        // warning would remain.
        w.btnsearchClick();
        QCOMPARE(w.lblcheck->text(), QStringLiteral("미수금 35,000 일치"));
        // An invalid QVariant means that the cell asks for no colour of its own.
        QVERIFY(!g.data(g.index(g.viewRow(8), LedgerCol::Balance), Qt::ForegroundRole).isValid());
    }

    // "엑셀변환" writes the ledger's rows to a workbook in the export folder.
    void exportWritesTheRows()
    {
        QTemporaryDir home;
        // Set before the fixture and the window exist, so that the export folder and any settings
        // land in the temporary home. The change lasts for the rest of the process, which matters
        // to a slot added after this one.
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral(".config")).toUtf8());
        PartnerFixture f;
        insertLedger(f.db, 35000);
        Tpartnerledgerf w(f.station, 7);
        w.FormShow();
        f.dialogs.defaultAnswer = 2; // the folder stays closed
        // click() sends the real signal, so the button's connection is tested together with the
        // export.
        w.btnexcel->click();
        QCOMPARE(f.dialogs.shown.size(), 1);
        // The path is taken from the message itself: the text after "파일: " up to the carriage
        // return that ends the line.
        const QString path =
            QRegularExpression(QStringLiteral("파일: ([^\r]+)")).match(f.dialogs.shown[0].text).captured(1);
        QVERIFY2(path.endsWith(QStringLiteral("한빛상회 거래처원장(2024-01-01~2024-03-15).xlsx")),
                 qPrintable(f.dialogs.shown[0].text));
        QVERIFY(path.startsWith(home.path()));
        // A workbook is a zip archive, and unzip -p prints one of its parts to standard output.
        // This needs the unzip program on the machine; without it the text is empty and the checks
        // below fail.
        auto part = [&path](const char* name) {
            QProcess unzip;
            unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), path, QString::fromLatin1(name)});
            unzip.waitForFinished(10000);
            return QString::fromUtf8(unzip.readAllStandardOutput());
        };
        const QString strings = part("xl/sharedStrings.xml");
        for (const char* text : {"전기이월", "신라면 외 2건", "반품", "수금", "김직원"})
            QVERIFY2(strings.contains(QString::fromUtf8(text)), text);
        // The running balances as numbers: 5,000 in, 35,000 at the end.
        const QString sheet = part("xl/worksheets/sheet1.xml");
        // A number stands in the sheet as itself inside <v>. A shared text would put its index
        // there instead.
        QVERIFY(sheet.contains(QStringLiteral("<v>5000</v>")));
        QVERIFY2(sheet.contains(QStringLiteral("<v>35000</v>")), qPrintable(sheet.left(2000)));
    }
};

QTEST_MAIN(TestPartnerLedger)
#include "test_partner_ledger.moc"
