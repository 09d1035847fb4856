// Device requests against a centre-sized database: 50,000 goods, 5,000 partners.
// Runs on SQLite, or on PostgreSQL with VELMORA_TEST_DRIVER=QPSQL (VELMORA_TEST_PG_*).
// Prints the average time per request handled directly (no sockets).

#include "link/fake_context.h"
#include "link/pda_protocol.h"
#include "link/smart_order_protocol.h"
#include "orders/price_rule.h"
#include "printing/bill_sheet.h"
#include "support/test_db.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <functional>

using namespace velmora;
using namespace velmora::test;

namespace {

// Generates a large partner and goods database, then sends request strings straight to the PDA and
// ordering app protocol handlers and prints the mean time per request. generate() and the request
// builders share telOf(), barcodeOf() and the size constants, so requests name rows that exist.
// timeRuns() repeats a request and expect() stops the program on a wrong reply, so a printed time
// belongs to answers that passed their check. The handlers work on one FakeContext and one
// database, and the order of the steps matters: the receipt sheet needs an order stored by the PDA
// timing before it.
constexpr int kGoods = 50'000;
constexpr int kPartners = 5'000;
// A goods row has 18 columns, so a full batch binds 1,800 values. A larger batch must stay within
// the database's limit on parameters per statement.
constexpr int kRowsPerInsert = 100;

// Pads the partner number to eight digits: partner 38 becomes 01000000038. generate() stores this
// as both user_id and user_tel, and the ordering app's requests identify the partner by it.
QString telOf(int partner)
{
    return QStringLiteral("010%1").arg(partner, 8, 10, QLatin1Char('0'));
}
// Gives 13 digits, for example 8800000000978 for goods 978. The ball and box barcodes in
// generate() start with 77 and 66 instead, so a search for this code cannot hit them.
QString barcodeOf(int goods)
{
    return QStringLiteral("88%1").arg(goods, 11, 10, QLatin1Char('0'));
}

// Inserts `count` rows of `columns` values, kRowsPerInsert rows per execution of one
// prepared statement (bound by name directly: the generator is no request).
void insertRows(Database& db, const QString& table, const QStringList& columns, int count,
                const std::function<QVariantList(int)>& row)
{
    // Builds a statement for the given number of rows with placeholders such as
    // (:v0_0,:v0_1),(:v1_0,:v1_1). Row and column in the name keep placeholders distinct within
    // the statement.
    auto prepare = [&](int rows) {
        QStringList values;
        for (int r = 0; r < rows; ++r) {
            QStringList names;
            for (int c = 0; c < columns.size(); ++c)
                names << QStringLiteral(":v%1_%2").arg(r).arg(c);
            values << u'(' + names.join(u',') + u')';
        }
        QSqlQuery q(db.handle());
        if (!q.prepare(QStringLiteral("INSERT INTO \"%1\" (%2) VALUES %3")
                           .arg(table, columns.join(u','), values.join(u','))))
            throw DbError(QStringLiteral("prepare failed for ") + table);
        return q;
    };
    QSqlQuery full = prepare(kRowsPerInsert);
    // Row numbers start at 1, as the generated keys do. With a count of 250 the batches start at
    // 1, 101 and 201 and hold 100, 100 and 50 rows; the short one needs its own statement, because
    // the number of placeholders is fixed when a statement is prepared.
    for (int start = 1; start <= count; start += kRowsPerInsert) {
        const int rows = std::min(kRowsPerInsert, count - start + 1);
        QSqlQuery part = rows == kRowsPerInsert ? QSqlQuery() : prepare(rows);
        QSqlQuery& q = rows == kRowsPerInsert ? full : part;
        for (int r = 0; r < rows; ++r) {
            const QVariantList v = row(start + r);
            // Binds by position: with 18 columns, column 2 of row 3 is value 3 * 18 + 2 = 56. The
            // stride is the size of the returned list, so a row function must return exactly one
            // value per column, in column order, or later values land in the wrong columns.
            for (int c = 0; c < v.size(); ++c)
                q.bindValue(r * int(v.size()) + c, v[c]);
        }
        if (!q.exec())
            throw DbError(QStringLiteral("insert failed for ") + table);
    }
}

void generate(Database& db)
{
    // One transaction spans the whole load, which spares a commit per batch. The commit at the end
    // is reached only if no insert threw.
    Transaction tx(db);
    insertRows(db, QStringLiteral("member"),
               {"member_srl", "user_id", "user_password", "user_company", "user_tel", "user_type",
                "user_allow", "user_level", "factory_type", "discount_check", "user_group"},
               kPartners, [](int p) -> QVariantList {
                   // Every fifth partner has factory_type Y, 1,000 in total, and the last prices
                   // below are generated for exactly these. Levels run from 71 to 82, and the 20
                   // groups hold 250 partners each.
                   return {qint64(p),
                           telOf(p),
                           QStringLiteral("pw%1").arg(p),
                           QStringLiteral("상회%1").arg(p),
                           telOf(p),
                           qint64(2),
                           QStringLiteral("Y"),
                           qint64(71 + p % 12),
                           QString::fromLatin1(p % 5 == 0 ? "Y" : "N"),
                           QStringLiteral("N"),
                           qint64(p % 20)};
               });
    insertRows(db, QStringLiteral("goods"),
               {"goods_srl", "menu_srl", "menu_item_srl", "goods_name", "standard_size", "unit", "ea_barcode",
                "ball_barcode", "box_barcode", "ball_in_ea", "box_in_ea", "sale_stop", "type_new",
                "type_event", "delivery_unit", "delivery_ea", "rack_col", "rack_row"},
               kGoods, [](int g) -> QVariantList {
                   // The last two digits of the number choose the subcategory: goods 977 gets menu
                   // 77 / 10 + 1 = 8 and item 78. The discount rows below derive the menu from the
                   // item in the same way, so the pairs agree. type_new is 1 for multiples of 10,
                   // which gives the 5,000 goods the list timings expect.
                   return {qint64(g),
                           qint64(g % 100 / 10 + 1),
                           qint64(g % 100 + 1),
                           QStringLiteral("상품 %1 라면").arg(g, 5, 10, QLatin1Char('0')),
                           QStringLiteral("120g"),
                           QStringLiteral("개"),
                           barcodeOf(g),
                           QStringLiteral("77%1").arg(g, 11, 10, QLatin1Char('0')),
                           QStringLiteral("66%1").arg(g, 11, 10, QLatin1Char('0')),
                           qint64(6),
                           qint64(24),
                           QStringLiteral("Y"),
                           qint64(g % 10 == 0 ? 1 : 0),
                           qint64(g % 97 == 0 ? 1 : 0),
                           QStringLiteral("box"),
                           qint64(24),
                           QString::number(g % 30),
                           QString::number(g % 5)};
               });
    QStringList priceColumns{"goods_srl"};
    for (int i = 1; i <= 10; ++i)
        priceColumns << QStringLiteral("company_price%1").arg(i);
    insertRows(db, QStringLiteral("goods_price"), priceColumns, kGoods, [](int g) -> QVariantList {
        QVariantList v{qint64(g)};
        // The ten prices of a goods item rise by 10: goods 977 gets 1000 + 277 + 10 = 1287 up to
        // 1377.
        for (int i = 1; i <= 10; ++i)
            v << qint64(1000 + g % 700 + i * 10);
        return v;
    });
    // five subcategory discounts per partner, twenty last prices per last-price partner
    insertRows(
        db, QStringLiteral("menu_item_discount"), {"menu_srl", "menu_item_srl", "member_srl", "discount"},
        kPartners * 5, [](int i) -> QVariantList {
            const int partner = (i - 1) / 5 + 1;
            // Five consecutive i belong to one partner, so its five items differ. For i = 6 the
            // partner is 2, the item (14 + 6) % 100 + 1 = 21, the menu 3 and the discount 7.
            const int item = (partner * 7 + i) % 100 + 1;
            return {qint64((item - 1) / 10 + 1), qint64(item), qint64(partner), QString::number(i % 15 + 1)};
        });
    insertRows(
        db, QStringLiteral("last_factory"), {"member_srl", "goods_srl", "factory_price"}, kPartners / 5 * 20,
        [](int i) -> QVariantList {
            // Twenty consecutive i share a partner, and the factor 5 selects those with
            // factory_type Y: i = 1 to 20 give partner 5, i = 21 gives partner 10. As 2477 has no
            // factor in common with 50,000, the twenty goods of a partner are distinct. For i = 1
            // the goods number is (655 + 2477) + 1 = 3133 at price 901.
            const int partner = ((i - 1) / 20 + 1) * 5;
            return {qint64(partner), qint64((partner * 131 + i * 2477) % kGoods + 1), qint64(900 + i % 50)};
        });
    // The PDA login below uses this person's password, and the later PDA requests carry the number
    // 5.
    db.ExecCommand(QStringLiteral(R"(INSERT INTO "officeman" (officeman_srl, man_name, man_password, man_hp)
        VALUES (5, '홍길동', '123456', '010-1111-2222'))"));
    tx.commit();
}

// Sums the time of the runs and yields their mean, or 0 when nothing ran. A slow first run is part
// of that mean.
struct Timing
{
    double totalMs = 0;
    int runs = 0;
    double average() const { return runs ? totalMs / runs : 0; }
};

// Passes the run index from 0, so a body can pick another partner or goods item per run. Whatever
// the body does is timed, including building the request and checking the reply.
Timing timeRuns(int runs, const std::function<void(int)>& body)
{
    Timing t;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        body(i);
        t.totalMs += clock.nsecsElapsed() / 1e6;
        ++t.runs;
    }
    return t;
}

// Ends the program with status 1 at the first wrong reply, so a fast error answer cannot pass for
// a good timing.
void expect(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "unexpected reply: %s\n", what);
        std::exit(1);
    }
}

QString orderLines(int seed, int lines, bool pda)
{
    QString body;
    for (int l = 0; l < lines; ++l) {
        const int goods = (seed * 7919 + l * 2503) % kGoods + 1;
        // The PDA form repeats the 6 and 24 stored by generate() and adds the barcode; the
        // ordering app's form sends four short fields. Both put the line's position, counted from
        // 1, in their last field.
        body += pda ? QStringLiteral("^%1|상품|120g|개|x|%2|6|24|%3|0|%4")
                          .arg(goods)
                          .arg(l + 1)
                          .arg(barcodeOf(goods))
                          .arg(l + 1)
                    : QStringLiteral("^%1|0|1|%2").arg(goods).arg(l + 1);
    }
    return body;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const char* driver = usingPostgres() ? "PostgreSQL" : "SQLite";
    TestDatabase t;
    Database& db = t.db();
    QElapsedTimer setup;
    setup.start();
    generate(db);
    // Without fresh statistics PostgreSQL may plan the requests as if the tables were still small.
    // This happens before the elapsed time is read, so the printed setup time includes it.
    if (usingPostgres()) // what autovacuum does after a bulk load
        for (const char* table : {"member", "goods", "goods_price", "menu_item_discount", "last_factory"})
            db.ExecCommand(QStringLiteral("ANALYZE \"%1\"").arg(QLatin1String(table)));
    std::printf("device requests on %s: %d goods, %d partners generated in %.1f s\n", driver, kGoods,
                kPartners, setup.elapsed() / 1000.0);

    PdaProtocol pda;
    SmartOrderProtocol phone;
    FakeContext ctx(db);

    // the ordering app's goods list, kind "new": 5,000 goods with the partner's prices
    const int listRuns = 10;
    qsizetype replySize = 0;
    const Timing list = timeRuns(listRuns, [&](int i) {
        // i * 37 moves to another partner per run: 1, 38, 75 and so on up to 334.
        const QStringList r =
            run(phone, ctx, QStringLiteral("SMPOL0002|%1^new|x$").arg(telOf(i * 37 % kPartners + 1)));
        expect(r.size() == 1 && r[0].startsWith(QStringLiteral("SMPOS0002|5000^")), "SMPOL0002 new");
        replySize = r[0].size();
    });
    std::printf("  SMPOL0002 new (5,000 goods, %lld characters): %8.2f ms per request\n",
                qlonglong(replySize), list.average());
    // Partner 15 is a multiple of 5 and so has last prices. Its pricing is loaded once, outside
    // the clock, which leaves the price lookup as the work being timed.
    const PartnerPricing somePartner = partnerPricing(db, 15);
    const Timing where = timeRuns(listRuns, [&](int) {
        expect(PartnerPricesWhere(db, somePartner, QStringLiteral("g.sale_stop = 'Y' AND g.type_new = 1"))
                       .size() == 5000,
               "prices where");
    });
    std::printf("    of which PartnerPricesWhere (the same 5,000): %8.2f ms\n", where.average());
    QList<qint64> keys;
    // The multiples of 10 are the goods with type_new 1, so the longest list below prices the same
    // 5,000 goods as PartnerPricesWhere, by key instead of by condition.
    for (int g = 10; g <= kGoods; g += 10)
        keys << g;
    for (qsizetype n : {20, 128, 500, 1024, 5000}) {
        const QList<qint64> some = keys.mid(0, n);
        const Timing t = timeRuns(listRuns, [&](int) { PartnerPrices(db, somePartner, some); });
        std::printf("  PartnerPrices for a list of %4lld goods:        %8.2f ms\n", qlonglong(n),
                    t.average());
    }

    // PDA: login, barcode search, a 20-line order
    const int runs = 50;
    const Timing pdaLogin = timeRuns(runs, [&](int) {
        // value(0) gives an empty string when there is no reply, so a silent handler fails the
        // check instead of being indexed out of range.
        expect(run(pda, ctx, QStringLiteral("OUTPS0001|0^123456$"))
                   .value(0)
                   .startsWith(QStringLiteral("OUTS0001^OK")),
               "login");
    });
    const Timing pdaBarcode = timeRuns(runs, [&](int i) {
        const QStringList r =
            run(pda, ctx, QStringLiteral("OUTPS0007|5^%1|barcode$").arg(barcodeOf(i * 977 % kGoods + 1)));
        // A search without a hit can share the prefix, so the ending is tested too. r[0] is read
        // only after the prefix matched, which means the list is not empty.
        expect(r.value(0).startsWith(QStringLiteral("OUTS0007|barcode^")) &&
                   !r[0].endsWith(QStringLiteral("^NO$")),
               "barcode");
    });
    const Timing pdaOrder = timeRuns(runs, [&](int i) {
        const QString request = QStringLiteral("OUTPS0005|5|%1|0|홍길동").arg(i * 53 % kPartners + 1) +
                                orderLines(i, 20, true) + u'$';
        expect(run(pda, ctx, request).value(0).endsWith(QStringLiteral("^OK$")), "PDA order");
    });
    std::printf("  PDA OUTPS0001 login:                            %8.2f ms per request\n",
                pdaLogin.average());
    std::printf("  PDA OUTPS0007 barcode search:                   %8.2f ms per request\n",
                pdaBarcode.average());
    std::printf("  PDA OUTPS0005 order of 20 lines:                %8.2f ms per request\n",
                pdaOrder.average());

    // The long lists a PDA asks for: every partner whose telephone holds "010" (all of them)
    // and one partner group; and the receipt sheet of an open order, which the printing
    // station reads and composes (not the hub's thread; timed for its size).
    qsizetype partnerRows = 0, groupRows = 0;
    const Timing partnerList = timeRuns(10, [&](int) {
        // The count printed is the number of ^ characters in the reply.
        partnerRows = run(pda, ctx, QStringLiteral("OUTPS0003|5^0|010$")).value(0).count(u'^');
    });
    const QString group =
        db.QueryValue(QStringLiteral(R"(SELECT user_group FROM "member" WHERE member_srl = 1)"), {});
    const Timing groupList = timeRuns(10, [&](int) {
        groupRows = run(pda, ctx, QStringLiteral("OUTPS0004|5^%1$").arg(group)).value(0).count(u'^');
    });
    std::printf("  PDA OUTPS0003 partner list (%5lld partners):    %8.2f ms per request\n",
                qlonglong(partnerRows), partnerList.average());
    std::printf("  PDA OUTPS0004 group list (%5lld partners):      %8.2f ms per request\n",
                qlonglong(groupRows), groupList.average());
    {
        QSqlQuery o = db.select(QStringLiteral(R"(SELECT member_srl, regdate, sale_no FROM "sale_master_tmp"
                                                   ORDER BY regdate, sale_no)"));
        // generate() inserts no orders, so this row comes from the PDA order timing above, which
        // has to run first.
        expect(o.next(), "an open order");
        const BillRequest request{o.value(0).toLongLong(), o.value(1).toString(), QStringLiteral("OUT"),
                                  QStringLiteral("0"), o.value(2).toLongLong()};
        // The request has copied its values by now; after finish() the row can no longer be read.
        // Closing the query keeps it from staying open during the timed reads.
        o.finish();
        qsizetype lines = 0;
        const Timing sheet = timeRuns(runs, [&](int) {
            const BillSheet bill = ReadBillSheet(db, request);
            lines = qsizetype(bill.lines.size());
            ComposeBillSheet(bill, 0, BillPath::Direct);
        });
        std::printf("  receipt sheet of a %lld-line order, read and composed: %6.2f ms\n", qlonglong(lines),
                    sheet.average());
    }

    // the ordering app: login (passwords get hashed on the first one), barcode, 20-line order
    for (int i = 0; i < runs; ++i)
        run(phone, ctx, QStringLiteral("SMPOL0001^%1|pw%2$").arg(telOf(i + 1)).arg(i + 1));
    // Uses the same 50 partners as the untimed loop above, so their passwords are hashed already
    // and that one-time conversion stays out of the figure.
    const Timing phoneLogin = timeRuns(runs, [&](int i) {
        expect(run(phone, ctx, QStringLiteral("SMPOL0001^%1|pw%2$").arg(telOf(i + 1)).arg(i + 1))
                   .value(0)
                   .startsWith(QStringLiteral("SMPOS0001^OK")),
               "phone login");
    });
    const Timing phoneBarcode = timeRuns(runs, [&](int i) {
        expect(
            run(phone, ctx,
                QStringLiteral("SMPOL0002|%1^barcode|%2$").arg(telOf(i + 1), barcodeOf(i * 977 % kGoods + 1)))
                .value(0)
                .startsWith(QStringLiteral("SMPOS0002|1^")),
            "phone barcode");
    });
    const Timing phoneOrder = timeRuns(runs, [&](int i) {
        const QString request =
            QStringLiteral("SMPOL0003|%1").arg(telOf(i + 1)) + orderLines(i + 1000, 20, false) + u'$';
        // Compares the whole reply list, so an additional reply fails as well as a wrong one.
        expect(run(phone, ctx, request) == QStringList{QStringLiteral("SMPOS0003^OK$")}, "phone order");
    });
    std::printf("  SMPOL0001 login (hashed password):              %8.2f ms per request\n",
                phoneLogin.average());
    std::printf("  SMPOL0002 barcode:                              %8.2f ms per request\n",
                phoneBarcode.average());
    std::printf("  SMPOL0003 order of 20 lines:                    %8.2f ms per request\n",
                phoneOrder.average());
    return 0;
}
