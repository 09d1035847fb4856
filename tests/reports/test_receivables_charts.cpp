// Receivables by age with collections paying the oldest deliveries first, and the daily
// report's chart figures: values computed by hand.

#include "core/grid_model.h"
#include "partners/partner_fixture.h"
#include "printing/band_report.h"
#include "reports/receivable_aging.h"
#include "reports/receivable_window.h"
#include "reports/sales_chart_data.h"
#include "reports/sales_chart_window.h"
#include "reports/settlement_window.h"

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDateEdit>
#include <QDir>
#include <QHorizontalBarSeries>
#include <QHorizontalStackedBarSeries>
#include <QLineSeries>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

// Checks how a partner's balance is spread over age buckets and how the daily chart figures are
// worked out, first from the data functions and then from the windows, charts and printed reports
// built on them. insertPartner sets a balance and insertRow adds sale records, but neither adjusts
// the other, so a test has to keep the two in step. The clock is pinned before a window opens,
// because the window takes today from it. The same numbers are then followed into the grid, the
// chart series and the report passed to printA4.
void insertPartner(Database& db, qint64 srl, const QString& company, qint64 totalTab, int userType = 2)
{
    db.ExecCommand(
        QStringLiteral(R"(INSERT INTO "member" (member_srl, user_company, user_tel, user_type, total_tab)
                                     VALUES (:vsrl, :vcompany, :vtel, :vtype, :vtab))"),
        {{"vsrl", srl},
         {"vcompany", company},
         {"vtel", QStringLiteral("02-%1").arg(srl)},
         {"vtype", userType},
         {"vtab", totalTab}});
}

// Adds one outbound record with the same date as business date and save date. It leaves the
// partner untouched: total_tab and last_pay_date must be set separately. For a payment, amount is
// 0 and the money goes into pay and discount.
void insertRow(Database& db, qint64 member, const QString& saveDate, qint64 datatype, qint64 amount,
               qint64 pay = 0, qint64 discount = 0)
{
    // Takes the next free number; COALESCE turns the NULL maximum of an empty table into 0, so the
    // first record gets 1.
    const qint64 srl =
        db.QueryValue(QStringLiteral(R"(SELECT COALESCE(MAX(settlement_srl), 0) + 1 FROM "sale_settlement")"),
                      {})
            .toLongLong();
    db.ExecCommand(
        QStringLiteral(
            R"(INSERT INTO "sale_settlement" (settlement_srl, regdate, regtime, sale_no, member_srl,
                                        sale_price, pay_price, discount_price, datatype, save_regdate, save_regtime)
        VALUES (:vsrl, :vdate, '100000', :vno, :vmember, :vamount, :vpay, :vdiscount, :vtype, :vdate, '100000'))"),
        {{"vsrl", srl},
         {"vdate", saveDate},
         {"vno", datatype == 2 ? 0 : srl},
         {"vmember", member},
         {"vamount", amount},
         {"vpay", pay},
         {"vdiscount", discount},
         {"vtype", datatype}});
}

// Today 2024-06-30.
//  A (1): deliveries 03-01 10,000 (121 days), 04-15 20,000 (76), 05-20 5,000 (41), 06-20 8,000 (10);
//         collections 12,000 + 2,000 discount pay the 10,000 and 4,000 of the 04-15 one: 29,000 owed.
//  B (2): delivery 02-01 7,000 (150 days), return 1,000: 6,000, all over 90 days.
//  C (3): balance 0: not listed.   D (4): a supplier with a balance: not listed.
//  E (5): 3,000 brought in without any row: over 90 days.
void insertAging(Database& db)
{
    // The balance must equal the rows below: 10,000 + 20,000 + 5,000 + 8,000 - 12,000 - 2,000 =
    // 29,000.
    insertPartner(db, 1, QStringLiteral("가나상회"), 29000);
    insertPartner(db, 2, QStringLiteral("다라마트"), 6000);
    insertPartner(db, 3, QStringLiteral("바사유통"), 0);
    insertPartner(db, 4, QStringLiteral("공급사"), 50000, 1);
    insertPartner(db, 5, QStringLiteral("아자상사"), 3000);
    insertRow(db, 1, "20240301", 0, 10000);
    insertRow(db, 1, "20240415", 0, 20000);
    insertRow(db, 1, "20240501", 2, 0, 12000, 2000);
    // insertRow does not record the payment date on the partner, so it is set here for the last
    // payment column of the grid and the printed list.
    db.ExecCommand(QStringLiteral(R"(UPDATE "member" SET last_pay_date = '20240501' WHERE member_srl = 1)"));
    insertRow(db, 1, "20240520", 0, 5000);
    insertRow(db, 1, "20240620", 0, 8000);
    insertRow(db, 2, "20240201", 0, 7000);
    insertRow(db, 2, "20240210", 1, 1000);
    insertRow(db, 3, "20240610", 0, 4000);
    insertRow(db, 3, "20240611", 2, 0, 4000);
}

} // namespace

class TestReceivablesCharts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Tests the ageing rule without a database. The expected values are those of handing the
    // balance to the newest deliveries first, which is the same as letting collections pay the
    // oldest ones.
    void ageBalanceByHand()
    {
        const QDate today(2024, 6, 30);
        // Newest first: 30 days stays in the first bucket, 31 goes to the next; 04-01 is 90 days
        // old, 03-31 is 91.
        const std::vector<AgedDelivery> d{{QDate(2024, 5, 31), 1000},
                                          {QDate(2024, 5, 30), 2000},
                                          {QDate(2024, 4, 1), 4000},
                                          {QDate(2024, 3, 31), 8000},
                                          {QDate(2024, 1, 1), 16000}};
        AgeBuckets b = AgeBalance(31000, d, today); // all of it
        QCOMPARE(b.upTo30, 1000);                   // 30 days
        QCOMPARE(b.upTo60, 2000);                   // 31 days
        QCOMPARE(b.upTo90, 4000);
        // 8,000 at 91 days and 16,000 from January, both past the 90-day limit.
        QCOMPARE(b.over90, 24000);
        // Collected 21,000 of the 31,000: the oldest 16,000 and 5,000 of 03-31's 8,000 are paid.
        b = AgeBalance(10000, d, today);
        QCOMPARE(b.upTo30, 1000);
        QCOMPARE(b.upTo60, 2000);
        QCOMPARE(b.upTo90, 4000);
        QCOMPARE(b.over90, 3000);
        // More owed than delivered: the rest (9,000) is older than any delivery.
        b = AgeBalance(40000, d, today);
        // 24,000 of deliveries past 90 days plus the 9,000 that no delivery explains.
        QCOMPARE(b.over90, 33000);
        // A partner in credit owes nothing, so a negative balance must give empty buckets rather
        // than a negative one.
        QCOMPARE(AgeBalance(-500, d, today).total(), 0);
    }

    void agingOfTheFixture()
    {
        PartnerFixture f;
        // ReadReceivableAging is given its date, but the window is not. Pinning the clock to the
        // same day makes both compute the same ages.
        f.db.pinClock(QDateTime(QDate(2024, 6, 30), QTime(12, 0)));
        insertAging(f.db);
        const ReceivableAging a = ReadReceivableAging(f.db, QDate(2024, 6, 30));
        QCOMPARE(a.rows.size(), size_t(3));
        // Sorted by the oldest bucket: B 6,000 over 90, E 3,000 over 90, then A.
        QCOMPARE(a.rows[0].memberSrl, 2);
        QCOMPARE(a.rows[0].buckets.over90, 6000);
        QCOMPARE(a.rows[1].memberSrl, 5);
        QCOMPARE(a.rows[1].buckets.over90, 3000);
        QCOMPARE(a.rows[2].memberSrl, 1);
        QCOMPARE(a.rows[2].buckets.upTo30, 8000);
        QCOMPARE(a.rows[2].buckets.upTo60, 5000);
        // The delivery of 04-15 keeps 20,000 - 4,000 = 16,000, since the collection of 14,000
        // first covers the 10,000 of 03-01.
        QCOMPARE(a.rows[2].buckets.upTo90, 16000);
        QCOMPARE(a.rows[2].buckets.over90, 0);
        QCOMPARE(a.totals.upTo30, 8000);
        QCOMPARE(a.totals.upTo60, 5000);
        QCOMPARE(a.totals.upTo90, 16000);
        QCOMPARE(a.totals.over90, 9000);
        QCOMPARE(a.balanceTotal, 38000);

        Treceivablef w(f.station);
        w.FormShow();
        GridModel& g = w.agingModel();
        QCOMPARE(g.dataRowCount(), 3);
        QCOMPARE(g.cell(AgingCol::Company, 1), QStringLiteral("다라마트"));
        QCOMPARE(g.cell(AgingCol::LastPay, 3), QStringLiteral("2024-05-01"));
        // The totals row is the last row of the grid and is not counted by dataRowCount(), which
        // stays at 3.
        const int footer = g.RowCount() - 1;
        QCOMPARE(g.rowCells(footer),
                 (QStringList{"", "합 계 (3곳)", "", "38,000", "8,000", "5,000", "16,000", "9,000", ""}));
        // The chart: one bar per bucket with the totals.
        auto* series = qobject_cast<QHorizontalStackedBarSeries*>(w.chartView()->chart()->series().at(0));
        QVERIFY(series);
        QList<qreal> values;
        for (int i = 0; i < 4; ++i)
            values << series->barSets()[i]->at(i);
        QCOMPARE(values, (QList<qreal>{8000, 5000, 16000, 9000}));

        // The A4 list: the partners as listed, the totals row, the chart after them.
        BandReport printed;
        w.printA4 = [&](const BandReport& r) {
            printed = r;
            return true;
        };
        w.btnprintClick();
        // Three partners and the totals row, which is printed as an ordinary row of the list.
        QCOMPARE(printed.rows.size(), size_t(4));
        QCOMPARE(printed.rows[0], (QStringList{"다라마트", "02-2", "6,000", "0", "0", "0", "6,000", ""}));
        QCOMPARE(printed.rows[2],
                 (QStringList{"가나상회", "02-1", "29,000", "8,000", "5,000", "16,000", "0", "2024-05-01"}));
        QCOMPARE(printed.rows[3],
                 (QStringList{"합 계 (3곳)", "", "38,000", "8,000", "5,000", "16,000", "9,000", ""}));
        QCOMPARE(printed.figures.size(), 1);
        // A successful print shows no dialog. That makes the single dialog after the failing
        // callback below attributable to the failure.
        QVERIFY(f.dialogs.shown.isEmpty());
        w.printA4 = [](const BandReport&) { return false; };
        w.btnprintClick();
        QCOMPARE(f.dialogs.shown.size(), 1);
        QCOMPARE(f.dialogs.shown[0].caption, QStringLiteral("프린터"));
    }

    // Runs the bucket limits through the database query instead of AgeBalance alone. Days 30, 60
    // and 90 must still belong to the younger bucket, and 31, 61 and 91 to the next one.
    void agingBucketEdgesInTheDatabase()
    {
        // Deliveries 30, 31, 60, 61, 90 and 91 days before 2024-06-30; one partner owes all
        // of them, the other 40 of their 63.
        PartnerFixture f;
        insertPartner(f.db, 6, QStringLiteral("경계상회"), 63);
        insertPartner(f.db, 7, QStringLiteral("반쯤상회"), 40);
        for (qint64 member : {6, 7}) {
            // Amounts double from 1 to 32, so a bucket's sum reveals which deliveries it holds: 6
            // can only be 2 + 4, and 24 only 8 + 16. Together they make 63.
            qint64 amount = 1;
            for (const char* day : {"20240531", "20240530", "20240501", "20240430", "20240401", "20240331"}) {
                insertRow(f.db, member, day, 0, amount);
                amount *= 2;
            }
        }
        const ReceivableAging a = ReadReceivableAging(f.db, QDate(2024, 6, 30));
        QCOMPARE(a.rows.size(), size_t(2));
        const AgeBuckets all = a.rows[0].buckets, part = a.rows[1].buckets;
        QCOMPARE(a.rows[0].memberSrl, 6);
        QCOMPARE((QList<qint64>{all.upTo30, all.upTo60, all.upTo90, all.over90}),
                 (QList<qint64>{1, 6, 24, 32}));
        // Of the 40 owed, the younger buckets take 1 + 6 + 24 = 31. The remaining 9 is the unpaid
        // part of the 32 delivered 91 days ago.
        QCOMPARE((QList<qint64>{part.upTo30, part.upTo60, part.upTo90, part.over90}),
                 (QList<qint64>{1, 6, 24, 9}));
    }

    // Receivables per day are worked out backwards from today's balances by undoing later records.
    // The clock stands on 03-06, two days after the period ends, so bookings between the two also
    // have to be undone.
    void dailyChartFigures()
    {
        PartnerFixture f;
        f.db.pinClock(QDateTime(QDate(2024, 3, 6), QTime(12, 0)));
        insertPartner(f.db, 7, QStringLiteral("한빛상회"), 50000);
        insertPartner(f.db, 8, QStringLiteral("두리상회"), 20000);
        // A supplier with a large balance; including it would add 99,999 to the receivable of all
        // four days.
        insertPartner(f.db, 9, QStringLiteral("공급사"), 99999, 1);
        insertRow(f.db, 7, "20240301", 0, 10000);
        insertRow(f.db, 8, "20240301", 0, 4000);
        // The discount lowers the receivable by 500 more than the money received, so this day
        // counts 5,000 as collected but 5,500 as taken off the balance.
        insertRow(f.db, 7, "20240302", 2, 0, 5000, 500);
        insertRow(f.db, 8, "20240303", 1, 1000);
        insertRow(f.db, 7, "20240303", 0, 2000);
        insertRow(f.db, 8, "20240305", 0, 6000);
        // 10 is in credit: 3,000 overpaid on 03-03 by a collection of 5,000 on a balance of 2,000.
        insertPartner(f.db, 10, QStringLiteral("세라상사"), -3000);
        insertRow(f.db, 10, "20240303", 2, 0, 5000);
        // Receivables now 70,000 (10 owes nothing); less 6,000 booked on 03-05 → 64,000 at the
        // end of 03-04 and 03-03; less 03-03's +1,000 → 63,000 on 03-02, and 10's 2,000 owed
        // before its collection → 65,000; less 03-02's −5,500 → 70,500 on 03-01.
        const SalesChartData d = ReadSalesChartData(f.db, QDate(2024, 3, 1), QDate(2024, 3, 4));
        QCOMPARE(d.days.size(), size_t(4));
        // Columns are deliveries, collections and the receivable at the end of the day. The return
        // of 1,000 on 03-03 lowers the receivable but not the deliveries, which stay at 2,000. The
        // last day has no records and still needs its own entry.
        const qint64 expected[4][3] = {
            {14000, 0, 70500}, {0, 5000, 65000}, {2000, 5000, 64000}, {0, 0, 64000}};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(d.days[size_t(i)].day, QDate(2024, 3, 1 + i));
            QCOMPARE(d.days[size_t(i)].deliveries, expected[i][0]);
            QCOMPARE(d.days[size_t(i)].collections, expected[i][1]);
            QCOMPARE(d.days[size_t(i)].receivable, expected[i][2]);
        }
        // Partner 10 has no deliveries and is left out. Partner 8 ranks with 4,000: the 6,000 of
        // 03-05 lies outside the period and its return is not subtracted.
        QCOMPARE(d.topPartners.size(), size_t(2));
        QCOMPARE(d.topPartners[0].company, QStringLiteral("한빛상회"));
        QCOMPARE(d.topPartners[0].deliveries, 12000);
        QCOMPARE(d.topPartners[1].deliveries, 4000);

        // The daily report's charts show the same values.
        Tsettlementf w(f.station);
        QTemporaryDir dir;
        // Chart images are written to the export folder, so it points to a temporary folder that
        // is removed at the end of the test.
        w.exportFolder = dir.path();
        w.FormShow();
        w.dtpdate1->setDate(QDate(2024, 3, 1));
        w.dtpdate2->setDate(QDate(2024, 3, 4));
        w.btnsearchClick();
        QChart* daily = w.pnlcharts->dailyChart();
        QBarSeries* bars = nullptr;
        QLineSeries* line = nullptr;
        // Finds the bars and the line by type, keeping the first match of each, so the test does
        // not depend on the order in which they were added to the chart.
        for (QAbstractSeries* s : daily->series()) {
            bars = bars ? bars : qobject_cast<QBarSeries*>(s);
            line = line ? line : qobject_cast<QLineSeries*>(s);
        }
        QVERIFY(bars && line);
        QCOMPARE(bars->barSets().size(), 2);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(bars->barSets()[0]->at(i), qreal(expected[i][0]));
            QCOMPARE(bars->barSets()[1]->at(i), qreal(expected[i][1]));
            QCOMPARE(line->at(i).y(), qreal(expected[i][2]));
        }
        auto* top = qobject_cast<QHorizontalBarSeries*>(w.pnlcharts->topChart()->series().at(0));
        QVERIFY(top);
        // Horizontal bars run bottom up: the largest last.
        QCOMPARE(top->barSets()[0]->at(0), qreal(4000));
        QCOMPARE(top->barSets()[0]->at(1), qreal(12000));

        // Saved as PNG, and printed after the list.
        w.btnchartsaveClick();
        QCOMPARE(f.dialogs.shown.size(), 1);
        QCOMPARE(f.dialogs.shown[0].caption, QStringLiteral("차트저장"));
        // One click saves both charts, the daily one and the top partners, as two separate files
        // but reports them in a single dialog.
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("*.png")}).size(), 2);
        // Starts at -1 so that a callback that did not run can be told from a report without
        // figures.
        int figures = -1;
        w.printA4 = [&](const BandReport& r) {
            figures = int(r.figures.size());
            return true;
        };
        w.btnprintClick();
        QCOMPARE(figures, 2);
    }
};

QTEST_MAIN(TestReceivablesCharts)
#include "test_receivables_charts.moc"
