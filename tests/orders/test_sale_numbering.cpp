/*
 * Checks how the next sale number of a day is chosen and how the day's counter row follows it.
 * storeOrder runs the cycle the tests rely on: open a transaction, take NextSaleNo, insert the
 * order, pass the same number to RecordSaleNo, commit. counter then reads back what was recorded.
 * The pinned clock decides the day, so a test can change days or put two connections on the same
 * one.
 */
#include "orders/sale_numbering.h"
#include "support/test_db.h"

#include <QSet>
#include <QTest>
#include <atomic>
#include <mutex>
#include <thread>

using namespace velmora;
using velmora::test::TestDatabase;

namespace {

const QDateTime kMorning(QDate(2024, 3, 5), QTime(8, 30, 15));

// One order as every order source writes it: number, master row, counter.
qint64 storeOrder(Database& db)
{
    // Number, order row and counter share one transaction, so an exception before the commit
    // leaves none of them stored.
    Transaction tx(db);
    const SaleNumber no = NextSaleNo(db);
    db.ExecCommand(QStringLiteral(R"(INSERT INTO "sale_master_tmp" (regdate, regtime, sale_no, sale_name)
        VALUES (:vregdate, :vregtime, :vsaleno, 'o'))"),
                   {{"vregdate", no.regdate}, {"vregtime", no.regtime}, {"vsaleno", no.saleNo}});
    RecordSaleNo(db, no);
    tx.commit();
    return no.saleNo;
}

// Returns the stored counter as text, or "none" when the day has no row, which keeps a missing row
// distinct from any number.
QString counter(Database& db, const QString& date)
{
    return db.QueryValue(
        QStringLiteral(R"(SELECT sale_no FROM "sale_statement_tmp" WHERE regdate = :vregdate)"),
        {{"vregdate", date}}, QStringLiteral("none"));
}

} // namespace

class TestSaleNumbering : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void onlyInsideATransaction()
    {
        TestDatabase t;
        // No Transaction is open here, and both calls must refuse with DbError.
        QVERIFY_THROWS_EXCEPTION(DbError, NextSaleNo(t.db()));
        QVERIFY_THROWS_EXCEPTION(DbError, RecordSaleNo(t.db(), {QStringLiteral("20240305"), {}, 1}));
    }

    void firstOfTheDayThenNextAndNewDay()
    {
        TestDatabase t;
        Database& db = t.db();
        db.pinClock(kMorning);
        {
            Transaction tx(db);
            const SaleNumber no = NextSaleNo(db);
            QCOMPARE(no.regdate, QStringLiteral("20240305"));
            QCOMPARE(no.regtime, QStringLiteral("083015"));
            QCOMPARE(no.saleNo, qint64(1));
        } // rolled back: nothing recorded, the number stays free
        QCOMPARE(counter(db, QStringLiteral("20240305")), QStringLiteral("none"));
        QCOMPARE(storeOrder(db), qint64(1));
        QCOMPARE(counter(db, QStringLiteral("20240305")), QStringLiteral("1"));
        QCOMPARE(storeOrder(db), qint64(2));
        QCOMPARE(storeOrder(db), qint64(3));
        QCOMPARE(counter(db, QStringLiteral("20240305")), QStringLiteral("3"));

        // A new date has its own counter, so numbering restarts at 1 while the row for 20240305
        // stays at 3.
        db.pinClock(kMorning.addDays(1));
        QCOMPARE(storeOrder(db), qint64(1));
        QCOMPARE(counter(db, QStringLiteral("20240306")), QStringLiteral("1"));
        QCOMPARE(counter(db, QStringLiteral("20240305")), QStringLiteral("3"));
    }

    // A counter behind the stored orders of the day must not hand out a taken number.
    void counterBehindTheOrders()
    {
        TestDatabase t;
        Database& db = t.db();
        db.pinClock(kMorning);
        // Counter 3 and a stored order 5 make the next number 6, the higher of the two plus one.
        // The 9 put into sale_master below then beats 6 and gives 10, so both order tables count.
        db.ExecCommand(
            QStringLiteral(R"(INSERT INTO "sale_statement_tmp" (regdate, sale_no) VALUES ('20240305', 3))"));
        db.ExecCommand(
            QStringLiteral(R"(INSERT INTO "sale_master_tmp" (regdate, sale_no) VALUES ('20240305', 5))"));
        QCOMPARE(storeOrder(db), qint64(6));
        db.ExecCommand(
            QStringLiteral(R"(INSERT INTO "sale_master" (regdate, sale_no) VALUES ('20240305', 9))"));
        QCOMPARE(storeOrder(db), qint64(10));
        QCOMPARE(counter(db, QStringLiteral("20240305")), QStringLiteral("10"));
        // other days do not count; a day without counter row but with orders records one
        db.ExecCommand(
            QStringLiteral(R"(INSERT INTO "sale_master" (regdate, sale_no) VALUES ('20240306', 40))"));
        db.pinClock(kMorning.addDays(2));
        QCOMPARE(storeOrder(db), qint64(1));
        db.pinClock(kMorning.addDays(1));
        QCOMPARE(storeOrder(db), qint64(41));
        QCOMPARE(counter(db, QStringLiteral("20240306")), QStringLiteral("41"));
    }

    void twoWorkstationsNeverShareANumber()
    {
        TestDatabase t;
        constexpr int perWorker = 30;
        std::mutex m;
        QList<qint64> numbers;
        std::atomic<bool> failure = false;
        auto worker = [&] {
            try {
                // Each thread works on its own connection, and the clock is pinned on that one so
                // that both number the same day.
                auto db = t.secondConnection();
                db->pinClock(kMorning);
                for (int i = 0; i < perWorker; ++i) {
                    const qint64 no = storeOrder(*db);
                    // Taken only after storeOrder, so the mutex guards the list and does not
                    // serialise the database work under test.
                    std::lock_guard lock(m);
                    numbers << no;
                }
            } catch (const std::exception& e) {
                // An exception leaving a thread function would end the program, so it becomes a
                // flag that is checked after the joins.
                qWarning("worker failed: %s", e.what());
                failure = true;
            }
        };
        std::thread a(worker), b(worker);
        a.join();
        b.join();
        QVERIFY(!failure);
        const QSet<qint64> distinct(numbers.cbegin(), numbers.cend());
        QCOMPARE(distinct.size(), 2 * perWorker);
        // Counting from 1, 60 distinct numbers with a maximum of 60 mean that none was skipped.
        QCOMPARE(*std::max_element(numbers.cbegin(), numbers.cend()), qint64(2 * perWorker));
        QCOMPARE(counter(t.db(), QStringLiteral("20240305")), QString::number(2 * perWorker));
    }
};

QTEST_GUILESS_MAIN(TestSaleNumbering)
#include "test_sale_numbering.moc"
