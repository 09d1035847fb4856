/*
 * Takes open orders through picking up to the point of confirmation: sending, reordering,
 * cancelling, and handing the resulting texts to the hub. A sent order goes to delivery_state 2
 * with the next delivery_no, and its text is stored in picking_outbox, from where TakePickingTexts
 * hands it out once. The helpers picking() and stored() turn both tables into short strings, so a
 * test compares the whole state and notices changes to orders it did not mean to touch. One test
 * runs two sending stations and a hub at the same time, each on its own connection.
 */
#include "picking/picking_outbox.h"
#include "picking/picking_send.h"
#include "picking_fixtures.h"
#include "support/test_db.h"

#include <QSet>
#include <QSqlQuery>
#include <QTest>
#include <atomic>
#include <mutex>
#include <thread>

using namespace velmora;
using namespace velmora::test;

namespace {

// The orders below are inserted without a day, so this has to equal the default day of the insert
// helper.
const QString kDay = QStringLiteral("20240105");

// Lists the open orders as "sale:state:number", whether in picking or not. "2:1:0" is order 2,
// still in state 1 and without a number.
QStringList picking(Database& db)
{
    QSqlQuery q =
        db.select(QStringLiteral(R"(SELECT sale_no, delivery_state, delivery_no FROM "sale_master_tmp"
                                              ORDER BY sale_no)"));
    QStringList r;
    while (q.next())
        r << QStringLiteral("%1:%2:%3")
                 .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
    return r;
}

// The texts stored for the picking system, oldest first, with their state (0 waiting).
QStringList stored(Database& db)
{
    // State 1 marks a text that the hub took and 2 one dropped for its age. Neither is deleted, so
    // both remain visible here.
    QSqlQuery q =
        db.select(QStringLiteral(R"(SELECT message, sent_state FROM "picking_outbox" ORDER BY outbox_srl)"));
    QStringList r;
    while (q.next())
        r << q.value(0).toString() + u' ' + q.value(1).toString();
    return r;
}

// Orders 1..n of partners 1..n in picking at the given sequence numbers.
void inPicking(Database& db, const QList<qint64>& numbers)
{
    // Writes state 2 directly instead of sending the orders, so no text is stored and a test finds
    // just its own in the outbox. The numbers may have gaps or be out of order.
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        insertPartner(db, {.srl = i + 1, .company = QStringLiteral("거래처%1").arg(i + 1)});
        insertOrder(db, {.saleNo = i + 1,
                         .member = i + 1,
                         .state = 2,
                         .deliveryNo = numbers.at(i),
                         .regtime = QStringLiteral("0900%1").arg(i, 2, 10, QChar(u'0'))});
    }
}

} // namespace

// The slots share nothing but the helpers above; each run opens a TestDatabase of its own.
class TestPickingSend : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Sends three orders in turn and checks number, text and stored state. The orders start from
    // different states, 0 among them, and are accepted alike.
    void sendGivesTheNextNumberAndTheMessage()
    {
        TestDatabase t;
        Database& db = t.db();
        insertPartner(db, {.srl = 1, .company = QStringLiteral("한빛상회")});
        insertPartner(db, {.srl = 2, .company = QStringLiteral("똠방각하")});
        // A phone order: its lines carry state 0.
        insertOrder(db, {.saleNo = 1, .member = 1, .orderType = 4});
        insertLine(db, {.saleNo = 1, .goods = 1});
        insertLine(db, {.saleNo = 1, .goods = 2, .detailNo = 2});
        // Has no WHERE, so it must run before the line of order 2 is inserted; at this point it
        // reaches just the two lines of order 1.
        db.ExecCommand(QStringLiteral(R"(UPDATE "sale_detail_tmp" SET delivery_state = 0)"));
        insertOrder(db, {.saleNo = 2, .member = 2, .state = 0});
        insertLine(db, {.saleNo = 2, .goods = 1});

        // With nothing in picking the numbering starts at 1.
        QCOMPARE(NextPickingNo(db), qint64(1));
        PickingSendOutcome out = SendOrderToPicking(db, kDay, 1, 1);
        QCOMPARE(out.result, PickingSendResult::Sent);
        // The last field is the number of lines, 2 here, and the number before the ^ is the
        // picking number.
        QCOMPARE(out.message, QStringLiteral("STS0002|1^1|한빛상회|20240105|1|0|2$"));
        // Sending raises both lines from state 0 to 1, so lines of a phone order end up like the
        // others.
        QCOMPARE(value(db, QStringLiteral(R"(SELECT COUNT(*) FROM "sale_detail_tmp"
                                              WHERE sale_no = 1 AND delivery_state = 1)")),
                 QStringLiteral("2"));
        out = SendOrderToPicking(db, kDay, 2, 2);
        QCOMPARE(out.message, QStringLiteral("STS0002|2^2|똠방각하|20240105|2|0|1$"));
        QCOMPARE(picking(db), (QStringList{"1:2:1", "2:2:2"}));

        // A name stored with the wire's separators (before they were refused, or by another
        // program) goes out with blanks: the message keeps its fields and its one end.
        insertPartner(db, {.srl = 3, .company = QStringLiteral("A|B^C$D상회")});
        insertOrder(db, {.saleNo = 3, .member = 3});
        insertLine(db, {.saleNo = 3, .goods = 1});
        out = SendOrderToPicking(db, kDay, 3, 3);
        QCOMPARE(out.message, QStringLiteral("STS0002|3^3|A B C D상회|20240105|3|0|1$"));
        // each stored with its change, waiting for the hub
        QCOMPARE(stored(db), (QStringList{"STS0002|1^1|한빛상회|20240105|1|0|2$ 0",
                                          "STS0002|2^2|똠방각하|20240105|2|0|1$ 0",
                                          "STS0002|3^3|A B C D상회|20240105|3|0|1$ 0"}));
    }

    // Covers the three ways a send is turned down. Each has to leave the orders and the outbox as
    // they were.
    void sendRefusals()
    {
        TestDatabase t;
        Database& db = t.db();
        insertPartner(db, {.srl = 1});
        insertOrder(db, {.saleNo = 1, .member = 1});
        insertOrder(db, {.saleNo = 2, .member = 1});
        QCOMPARE(SendOrderToPicking(db, kDay, 1, 1).result, PickingSendResult::Sent);
        // The partner's second order waits until the first is confirmed.
        QCOMPARE(SendOrderToPicking(db, kDay, 2, 1).result, PickingSendResult::PartnerBusy);
        // Sent already (by another station): nothing changes, no second message.
        const PickingSendOutcome again = SendOrderToPicking(db, kDay, 1, 1);
        // Partner 1 has an order in picking, yet the answer is InPicking and not PartnerBusy: an
        // order's own state outranks the check on its partner.
        QCOMPARE(again.result, PickingSendResult::InPicking);
        QVERIFY(again.message.isEmpty());
        // Gone (cancelled or confirmed meanwhile).
        QCOMPARE(SendOrderToPicking(db, kDay, 9, 2).result, PickingSendResult::Gone);
        // Order 1 keeps its number, and the refused order 2 stays in state 1 without one.
        QCOMPARE(picking(db), (QStringList{"1:2:1", "2:1:0"}));
        QCOMPARE(stored(db),
                 QStringList{"STS0002|1^1|한빛상회|20240105|1|0|0$ 0"}); // the refusals stored nothing
    }

    // Both stations try all 18 orders from opposite ends, but a partner may have one order in
    // picking, so exactly 6 sends succeed. Which of a partner's three orders wins depends on
    // timing, hence the checks on counts and not on order numbers.
    void twoStationsSendingAtOnce()
    {
        TestDatabase t;
        constexpr int partners = 6, perPartner = 3;
        for (int p = 1; p <= partners; ++p) {
            insertPartner(t.db(), {.srl = p});
            // Numbers the orders partner by partner: partner 1 has 1 to 3, partner 2 has 4 to 6,
            // and partner 6 ends at 18.
            for (int k = 0; k < perPartner; ++k)
                insertOrder(t.db(), {.saleNo = (p - 1) * perPartner + k + 1, .member = p});
        }
        // Guards messages, which both stations append to. The list of taken texts needs no lock:
        // the hub thread alone writes it, and it is read after that thread has joined.
        std::mutex m;
        QStringList messages;
        std::atomic<bool> failure = false;
        std::atomic<bool> stationsDone = false;
        QStringList taken; // by a hub on a third connection, while the stations send
        std::thread hub([&] {
            try {
                auto db = t.secondConnection();
                bool last = false;
                while (!last) {
                    // The flag is read before taking, so a full take still follows once the
                    // stations are done. Read afterwards, it could end the loop with a text stored
                    // in between left behind.
                    last = stationsDone;
                    taken << TakePickingTexts(*db);
                }
            } catch (const std::exception& e) {
                qWarning("hub failed: %s", e.what());
                failure = true;
            }
        });
        auto station = [&](bool backwards) {
            try {
                auto db = t.secondConnection();
                const int total = partners * perPartner;
                for (int i = 0; i < total; ++i) {
                    const int n = backwards ? total - i : i + 1;
                    // Recovers the partner from the order number: order 4 gives 3 / 3 + 1 = 2, and
                    // order 18 gives 17 / 3 + 1 = 6.
                    const PickingSendOutcome out = SendOrderToPicking(*db, kDay, n, (n - 1) / perPartner + 1);
                    if (out.result == PickingSendResult::Sent) {
                        std::lock_guard lock(m);
                        messages << out.message;
                    }
                }
            } catch (const std::exception& e) {
                qWarning("station failed: %s", e.what());
                failure = true;
            }
        };
        std::thread a(station, false), b(station, true);
        a.join();
        b.join();
        // Set once both stations have joined, when no further text can be stored. Without it the
        // hub would loop forever.
        stationsDone = true;
        hub.join();
        QVERIFY(!failure);
        // The hub took each sent order's text once, in the order of the picking numbers.
        QCOMPARE(QSet<QString>(taken.cbegin(), taken.cend()),
                 QSet<QString>(messages.cbegin(), messages.cend()));
        // The comparison of sets hides duplicates; the size shows that no text was taken twice.
        QCOMPARE(taken.size(), partners);
        // The first text must carry number 1, the second 2, and so on: a number must not become
        // visible to the hub ahead of a lower one.
        for (int i = 0; i < taken.size(); ++i)
            QVERIFY2(taken.at(i).startsWith(QStringLiteral("STS0002|%1^").arg(i + 1)),
                     qPrintable(taken.join(u' ')));
        // One order per partner went, each once, each with its own number 1..6.
        QCOMPARE(messages.size(), partners);
        QCOMPARE(value(t.db(), QStringLiteral(R"(SELECT COUNT(DISTINCT member_srl) FROM "sale_master_tmp"
                                                  WHERE delivery_state = 2)")),
                 QString::number(partners));
        QCOMPARE(value(t.db(), QStringLiteral(R"(SELECT COUNT(DISTINCT delivery_no) FROM "sale_master_tmp"
                                                  WHERE delivery_state = 2)")),
                 QString::number(partners));
        // Six orders were sent, so the next number is 7; the refused attempts used up none.
        QCOMPARE(NextPickingNo(t.db()), qint64(partners + 1));
    }

    // Each row gives the stored numbers of orders 1..n, the order to move, its new position, and
    // the expected result. In the row with a gap the numbers 1, 2 and 4 are dealt out anew: order
    // 3 takes 1, order 1 takes 2 and order 2 takes 4, so the gap stays.
    void sequenceChange_data()
    {
        QTest::addColumn<QList<qint64>>("numbers");
        QTest::addColumn<qint64>("order");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("tell");
        QTest::addColumn<QStringList>("after");

        // Orders 1 and 2 each step back by one to make room, while order 4 behind the old position
        // is untouched.
        QTest::newRow("3 to 1") << QList<qint64>{1, 2, 3, 4} << qint64(3) << 1 << int(SequenceResult::Changed)
                                << true << QStringList{"1:2:2", "2:2:3", "3:2:1", "4:2:4"};
        // The opposite direction: orders 2 and 3 move up into the place that order 1 left.
        QTest::newRow("1 to 3") << QList<qint64>{1, 2, 3, 4} << qint64(1) << 3 << int(SequenceResult::Changed)
                                << true << QStringList{"1:2:3", "2:2:1", "3:2:2", "4:2:4"};
        QList<qint64> twelve;
        QStringList twelveAfter;
        // Builds the expected numbers: order 12 gets 10, orders 10 and 11 shift to 11 and 12, and
        // 1 to 9 stay.
        for (qint64 n = 1; n <= 12; ++n) {
            twelve << n;
            twelveAfter << QStringLiteral("%1:2:%2").arg(n).arg(n == 12 ? 10 : n >= 10 ? n + 1 : n);
        }
        // The numbers change but no text is expected, so the caller has to go by tellPicking and
        // not by the result alone.
        QTest::newRow("12 to 10") << twelve << qint64(12) << 10 << int(SequenceResult::Changed) << false
                                  << twelveAfter;
        // After a cancel the stored numbers have a gap: positions count the orders, not numbers.
        QTest::newRow("gap: position 3 to 1")
            << QList<qint64>{1, 2, 4} << qint64(3) << 1 << int(SequenceResult::Changed) << true
            << QStringList{"1:2:2", "2:2:4", "3:2:1"};
        // With three orders a position of 4 is refused, not cut down to the last place.
        QTest::newRow("beyond the last")
            << QList<qint64>{1, 2, 3} << qint64(1) << 4 << int(SequenceResult::Refused) << false
            << QStringList{"1:2:1", "2:2:2", "3:2:3"};
        // Positions count from 1, so 0 is refused too.
        QTest::newRow("position 0") << QList<qint64>{1, 2, 3} << qint64(2) << 0
                                    << int(SequenceResult::Refused) << false
                                    << QStringList{"1:2:1", "2:2:2", "3:2:3"};
        // Moving an order to where it stands is no error, but it stores no text.
        QTest::newRow("same place") << QList<qint64>{1, 2, 3} << qint64(2) << 2
                                    << int(SequenceResult::Unchanged) << false
                                    << QStringList{"1:2:1", "2:2:2", "3:2:3"};
        // Position 1 would be valid here; the order itself is missing, which gives Gone and not
        // Refused.
        QTest::newRow("no longer in picking")
            << QList<qint64>{1, 2} << qint64(7) << 1 << int(SequenceResult::Gone) << false
            << QStringList{"1:2:1", "2:2:2"};
    }

    void sequenceChange()
    {
        QFETCH(QList<qint64>, numbers);
        QFETCH(qint64, order);
        QFETCH(int, to);
        QFETCH(int, result);
        QFETCH(bool, tell);
        QFETCH(QStringList, after);
        TestDatabase t;
        inPicking(t.db(), numbers);
        const SequenceOutcome out = ChangePickingSequence(t.db(), kDay, order, to);
        QCOMPARE(int(out.result), result);
        QCOMPARE(out.tellPicking, tell);
        QCOMPARE(picking(t.db()), after);
        // A text is stored exactly when tellPicking is set, so the returned flag and the outbox
        // cannot disagree.
        QCOMPARE(stored(t.db()), tell ? QStringList{"STS0003^OK$ 0"} : QStringList{});
    }

    // Cancelling takes an order out of picking as long as none of its lines is picked. Of the
    // three calls one succeeds, and just that one stores a text.
    void cancel()
    {
        TestDatabase t;
        Database& db = t.db();
        inPicking(db, {1, 2});
        insertLine(db, {.saleNo = 1, .goods = 1});
        insertLine(db, {.saleNo = 2, .goods = 1});
        insertLine(db, {.saleNo = 2, .goods = 2, .detailNo = 2});
        // One picked line of the two is enough to block the cancel.
        setLineState(db, 2, 2, 2, 1);
        QCOMPARE(CancelPicking(db, kDay, 2), PickingCancelResult::Refused); // a line is picked
        QCOMPARE(CancelPicking(db, kDay, 1), PickingCancelResult::Cancelled);
        QCOMPARE(CancelPicking(db, kDay, 1), PickingCancelResult::Refused); // not in picking any more
        // The cancelled order returns to state 1 but keeps its number 1, and order 2 is not moved
        // up. This is how the gaps arise that a sequence change has to cope with.
        QCOMPARE(picking(db), (QStringList{"1:1:1", "2:2:2"}));
        QCOMPARE(PickingCancelText(1, kDay, 1), QStringLiteral("STS0023|1|20240105|1^OK$"));
        QCOMPARE(stored(db), QStringList{"STS0023|1|20240105|1^OK$ 0"});
    }

    // The hub takes what waits, once, oldest first; a text that waited an hour for a
    // picking system is dropped rather than sent late.
    void storedTextsAreTakenOnce()
    {
        TestDatabase t;
        Database& db = t.db();
        // Moves the database's pinned clock, by which the age of a stored text is measured, so an
        // hour passes without waiting.
        auto at = [&](const char* time) {
            db.pinClock(QDateTime(QDate(2024, 1, 5), QTime::fromString(QString::fromLatin1(time))));
        };
        at("10:00:00");
        // At 11:00:01 this text will be 3601 seconds old, one second past the hour.
        StorePickingText(db, QStringLiteral("STS0003^OK$"));
        at("10:30:00");
        {
            Transaction tx(db); // a change that rolls back stores nothing
            StorePickingText(db, QStringLiteral("STS0010^OK$"));
        }
        // Stored at 10:30, these two are about half an hour old when the hub takes them, well
        // within the limit.
        StorePickingText(db, QStringLiteral("STS0023|1|20240105|1^OK$"));
        StorePickingText(db, QStringLiteral("STS0023|1|20240105|2^OK$"));
        at("11:00:01");
        QVERIFY(PickingTextsWaiting(db));
        QCOMPARE(TakePickingTexts(db), (QStringList{"STS0023|1|20240105|1^OK$", "STS0023|1|20240105|2^OK$"}));
        // The dropped text no longer counts as waiting either; otherwise the hub would be called
        // for it again and again.
        QVERIFY(!PickingTextsWaiting(db));
        QVERIFY(TakePickingTexts(db).isEmpty());
        QCOMPARE(stored(db),
                 (QStringList{"STS0003^OK$ 2", "STS0023|1|20240105|1^OK$ 1", "STS0023|1|20240105|2^OK$ 1"}));
    }

    // Lists the orders in picking for the board, sorted by their picking number, with a running
    // position in front and the picked and total line counts at the end.
    void boardRows()
    {
        TestDatabase t;
        Database& db = t.db();
        QCOMPARE(PickingStateRows(db).size(), size_t(0));
        inPicking(db, {9, 2, 5});
        // With number 1 it would head the list if returns were shown; the three rows expected
        // below prove that it is left out.
        insertOrder(db, {.saleNo = 4, .member = 1, .state = 2, .saleType = 1, .deliveryNo = 1}); // a return
        insertLine(db, {.saleNo = 2, .goods = 1});
        insertLine(db, {.saleNo = 2, .goods = 2, .detailNo = 2});
        insertLine(db, {.saleNo = 2, .goods = 3, .detailNo = 3});
        setLineState(db, 2, 3, 2, 1);
        const std::vector<QStringList> rows = PickingStateRows(db);
        QCOMPARE(rows.size(), size_t(3));
        // Order 2 has the lowest number of 9, 2 and 5, so it comes first. One of its three lines
        // is picked, shown as 1 / 3.
        QCOMPARE(rows[0], (QStringList{"1", "2", "거래처2", "20240105", "2", "1", "/", "3"}));
        // An order without lines still gets its row, with 0 / 0.
        QCOMPARE(rows[1], (QStringList{"2", "3", "거래처3", "20240105", "3", "0", "/", "0"}));
        // The first column is the position 3, not the stored number 9.
        QCOMPARE(rows[2].mid(0, 2), (QStringList{"3", "1"}));
    }
};

// Defines main() for this file, so it has to be built as a program separate from the other test
// files that do the same.
QTEST_GUILESS_MAIN(TestPickingSend)
#include "test_picking_send.moc"
