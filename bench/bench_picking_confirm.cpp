// Picking confirmation of a 200-line order whose goods have 20 purchase lots each, on the
// test database (SQLite by default, PostgreSQL with VELMORA_TEST_DRIVER=QPSQL): time and
// statements per confirmation, against the lots it consumes.

#include "picking/picking_confirm.h"
#include "picking/picking_notice.h"
#include "support/order_fixtures.h"
#include "support/test_db.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace velmora;
using namespace velmora::test;

namespace {

// Fills the purchase lots once, then repeats the same confirmation seven times. Before each run
// placeOrder puts the order back, refills the lots and clears the sale tables, so every run starts
// from the same lots. Only PickingOK lies between the clock's start and its reading, and the
// statement counter is read around the same call. The report sets the counted statements against
// the number of lots that the quantities below must use up.
constexpr int kLines = 200, kLotsPerGoods = 20, kLotSize = 5, kPiecesPerLine = 12;

// Does nothing when told of a change, so the measured time holds no board or display work.
class QuietNotice : public PickingNotice
{
public:
    void pickingTextsStored() override {}
    void refreshPickingBoard() override {}
};

void placeOrder(Database& db)
{
    Transaction tx(db);
    // The total matches the lines: 200 lines of 12 pieces at 1000 make 2,400,000.
    insertOrder(db, {.saleNo = 1, .state = 2, .price = kLines * kPiecesPerLine * 1000, .deliveryNo = 1});
    for (int g = 1; g <= kLines; ++g)
        insertLine(db, {.saleNo = 1, .goods = g, .quantity = kPiecesPerLine, .price = 1000, .detailNo = g});
    // Has no WHERE, so it sets every lot to 5 pieces. The lots are inserted with 0, which makes
    // this their first filling as well as the refill between runs.
    db.ExecCommand(QStringLiteral(R"(UPDATE "buy_detail" SET out_quantity = :vleft)"), {{"vleft", kLotSize}});
    db.ExecCommand(QStringLiteral(R"(DELETE FROM "sale_master")"));
    db.ExecCommand(QStringLiteral(R"(DELETE FROM "sale_detail")"));
    tx.commit();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TestDatabase t;
    Database& db = t.db();
    // A fixed clock keeps the current date the same in every run, later than the order's date and
    // all the lots' dates.
    db.pinClock(QDateTime(QDate(2024, 1, 6), QTime(12, 0)));
    {
        Transaction tx(db);
        insertPartner(db, {.srl = 1});
        db.ExecCommand(
            QStringLiteral(R"(INSERT INTO "officeman" (officeman_srl, man_name) VALUES (7, '김'))"));
        for (int g = 1; g <= kLines; ++g) {
            // Seven runs take 84 pieces of each goods item, so this stock cannot run out.
            insertGoods(db, {.srl = g, .stock = 1000000});
            for (int l = 1; l <= kLotsPerGoods; ++l) {
                // Gives each lot its own day: lot 1 falls on 20230102 and lot 20 on 20230121. The
                // division by 28 would move on to the next month from lot 28, keeping the dates
                // valid if there were more lots.
                const QString day = QStringLiteral("2023%1%2")
                                        .arg(l / 28 + 1, 2, 10, QChar(u'0'))
                                        .arg(l % 28 + 1, 2, 10, QChar(u'0'));
                const Params p{{"vday", day},
                               {"vno", qint64(l)},
                               {"vdetail", qint64(g)},
                               {"vgoods", qint64(g)},
                               {"vprice", qint64(300 + l)}};
                // One purchase holds a line for every goods item, so its master row is written
                // just once, with the first goods; the other goods add detail rows to the same day
                // and number.
                if (g == 1)
                    db.ExecCommand(QStringLiteral(R"(INSERT INTO "buy_master" (regdate, buy_no, buy_type,
                                                     delivery_state, delivery_date, delivery_time)
                                                     VALUES (:vday, :vno, 0, 3, :vday, '090000'))"),
                                   p);
                db.ExecCommand(
                    QStringLiteral(R"(INSERT INTO "buy_detail" (regdate, buy_no, detail_no, goods_srl,
                                                 out_quantity, delivery_price)
                                                 VALUES (:vday, :vno, :vdetail, :vgoods, 0, :vprice))"),
                    p);
            }
        }
        tx.commit();
    }

    QuietNotice notice;
    std::vector<double> ms;
    quint64 statements = 0;
    for (int run = 0; run < 7; ++run) {
        placeOrder(db);
        // Read after placeOrder, so its inserts and resets are not counted.
        const quint64 before = db.statementCount();
        QElapsedTimer timer;
        timer.start();
        // Any other outcome ends the program, so no figure comes from a confirmation that was
        // turned down.
        if (PickingOK(db, notice, QStringLiteral("20240105"), QStringLiteral("1"), QStringLiteral("1"),
                      QStringLiteral("7")) != PickingOutcome::Confirmed) {
            std::fprintf(stderr, "not confirmed\n");
            return 1;
        }
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        statements = db.statementCount() - before;
    }
    std::sort(ms.begin(), ms.end());
    // Rounds up to whole lots: 12 pieces from lots of 5 need (12 + 4) / 5 = 3, so 200 lines take
    // 600 lots.
    const int lotsTaken = kLines * ((kPiecesPerLine + kLotSize - 1) / kLotSize);
    std::printf("picking confirmation on %s: %d lines, %d lots per goods item, %d pieces per line\n",
                usingPostgres() ? "PostgreSQL" : "SQLite", kLines, kLotsPerGoods, kPiecesPerLine);
    std::printf("  median %.1f ms, fastest %.1f ms, slowest %.1f ms (7 runs)\n", ms[ms.size() / 2],
                ms.front(), ms.back());
    // The 3 statements per line are a fixed assumption, not a measurement, and the per-order
    // figure is what remains: 1,210 statements would leave 10. If the confirmation's statements
    // per line change, this constant must change too.
    std::printf(
        "  %llu statements: %d lot updates for the %d lots consumed, %d per line besides, %llu per order\n",
        static_cast<unsigned long long>(statements), lotsTaken, lotsTaken, 3,
        static_cast<unsigned long long>(statements - quint64(lotsTaken) - 3ULL * kLines));
    return 0;
}
