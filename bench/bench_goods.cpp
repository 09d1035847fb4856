// Goods timings on the demo data set with 50,000 goods (the test database: SQLite by
// default, PostgreSQL with VELMORA_TEST_DRIVER=QPSQL): list fills next to their SELECT
// alone, the bulk price edit of every goods item, and the in/out status of one goods
// item with 10,000 movements.

#include "bench_timing.h"
#include "admin/demo_data.h"
#include "core/grid_model.h"
#include "core/station.h"
#include "goods/goods_fix_sale_buy_window.h"
#include "goods/goods_window.h"
#include "goods/price_edit.h"
#include "support/scripted_dialogs.h"
#include "support/test_db.h"

#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <cstdio>
#include <functional>

using namespace velmora;
using namespace velmora::test;

namespace {

using velmora::bench::medianMs;

// Loads 50,000 demo goods and times the goods list, the bulk price edit and the in/out status
// window. For the list, main() measures the window's reload and then an equivalent SELECT read to
// its end by selectAll(), and report() sets the two side by side. The steps share one database and
// build on each other: the list is timed on the prices as loaded, the price edit then changes
// them, and the movements are added last. ListSql and OrderSql are the common parts of the
// comparison statements, with a WHERE clause placed between them.
void selectAll(Database& db, const QString& sql, const Params& p)
{
    QSqlQuery q = db.select(sql, p);
    const int n = q.record().count();
    while (q.next())
        for (int i = 0; i < n; ++i)
            (void)q.value(i);
}

void report(const char* what, double action, double select)
{
    std::printf("%-46s %9.2f ms   SELECT alone %8.2f ms   ratio %5.2f\n", what, action, select,
                action / select);
}

// Ends after the joins so that a WHERE clause can be appended. The LEFT JOINs keep goods without a
// maker or a price row, and COALESCE turns their missing values into '' or 0.
const QString ListSql = QStringLiteral(R"(
    SELECT g.goods_srl, g.menu_srl, g.menu_item_srl, g.type_new, g.type_event, g.goods_name, g.purchase_price,
           COALESCE(p.company_price1, 0), COALESCE(p.company_price2, 0), COALESCE(p.company_price3, 0),
           COALESCE(p.company_price4, 0), COALESCE(p.company_price5, 0), COALESCE(p.company_price6, 0),
           COALESCE(p.company_price7, 0), COALESCE(p.company_price8, 0), COALESCE(p.company_price9, 0),
           COALESCE(p.company_price10, 0),
           g.ea_barcode, g.ball_in_ea, g.ball_barcode, g.box_in_ea, g.box_barcode, g.standard_size, g.unit,
           g.system_stock, COALESCE(m.name, ''), g.rack_col, g.rack_row, g.vat_type, g.sale_stop
      FROM "goods" g
      LEFT JOIN "maker" m ON m.maker_srl = g.maker_srl
      LEFT JOIN "goods_price" p ON p.goods_srl = g.goods_srl
)");
// Starts with a space because it is appended directly to a WHERE clause. goods_srl comes last to
// settle ties between goods of the same name.
const QString OrderSql =
    QStringLiteral(" ORDER BY g.type_new DESC, g.type_event DESC, g.goods_name, g.goods_srl");

} // namespace

int main(int argc, char** argv)
{
    // Qt reads this variable when QApplication is constructed, so it has to be set first. A
    // platform chosen by the caller wins over offscreen.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    TestDatabase t;
    Database& db = t.db();
    ScriptedDialogs dialogs;
    Station station(db, dialogs);
    std::printf("driver %s\n", usingPostgres() ? "QPSQL" : "QSQLITE");

    QElapsedTimer load;
    load.start();
    // Sets the goods count and leaves the other sizes at their defaults.
    DemoSize size;
    size.goods = 50000;
    const DemoResult demo = loadDemoData(db, size);
    std::printf("demo data: %d goods in %.1f s\n", demo.goods, double(load.elapsed()) / 1000.0);

    // The fullest subcategory.
    QSqlQuery big = db.select(QStringLiteral(R"(SELECT menu_srl, menu_item_srl, COUNT(*) FROM "goods"
                                                GROUP BY menu_srl, menu_item_srl ORDER BY COUNT(*) DESC LIMIT 1)"));
    // A query stands before its first row until next() is called, so the two values below need
    // this step. With several subcategories of equal size, whichever the database returns first is
    // used.
    big.next();
    const qint64 menu = big.value(0).toLongLong(), item = big.value(1).toLongLong();

    Tgoodsf list(station);
    list.resize(1400, 800);
    list.FormShow();
    const int runs = 9;
    const double fill = medianMs(runs, [&] { list.goodsReload(menu, item, QStringLiteral("0")); });
    const double fillSelect = medianMs(runs, [&] {
        // Limits the rows to the same menu and item as the reload above, so both sides of the
        // ratio cover one subcategory.
        selectAll(db,
                  ListSql + QStringLiteral(" WHERE g.menu_srl = :vmenu AND g.menu_item_srl = :vitem") +
                      OrderSql,
                  {{"vmenu", menu}, {"vitem", item}});
    });
    std::printf("subcategory: %d rows\n", list.goodsModel().dataRowCount());
    report("goods list, one subcategory", fill, fillSelect);

    const QString keyword = QStringLiteral("라면");
    const double search = medianMs(runs, [&] {
        // The keyword reaches the reload through the search box, as the arguments carry none.
        // Setting it is part of the timed work.
        list.txtkeyword->setText(keyword);
        list.goodsReload(0, 0, QStringLiteral("1"));
    });
    const double searchSelect = medianMs(runs, [&] {
        // The keyword is tried as part of a name and as a complete barcode of three kinds;
        // :vbarcode appears three times under one binding. ESCAPE makes the backslash the mark for
        // a % or _ that is to be matched literally.
        selectAll(db,
                  ListSql + QStringLiteral(R"( WHERE g.goods_name LIKE :vkeyword ESCAPE '\'
                    OR g.ea_barcode = :vbarcode OR g.ball_barcode = :vbarcode OR g.box_barcode = :vbarcode)") +
                      OrderSql,
                  {{"vkeyword", Database::likePattern(keyword, false)}, {"vbarcode", keyword}});
    });
    std::printf("keyword \"%s\": %d rows\n", qPrintable(keyword), list.goodsModel().dataRowCount());
    report("goods list, keyword search", search, searchSelect);

    PriceRates rates;
    // Gives the ten levels rising rates: 71 gets 125, 72 gets 250 and 80 gets 1250.
    for (qint64 level = 71; level <= 80; ++level)
        rates.company.insert(level, (level - 70) * 125);
    rates.online = {3000, 2500, 2000};
    // The three passes work on the same goods, so the second and third start from prices the pass
    // before has already written.
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer timer;
        timer.start();
        QElapsedTimer stepTimer;
        stepTimer.start();
        QStringList stepTimes;
        // restart() returns the time since the previous call and starts again, so the list holds
        // the length of each step, not running totals. The first entry runs from just before the
        // edit to the first callback.
        const PriceEditResult r =
            BulkPriceEdit(db, rates, [&](int, int) { stepTimes << QString::number(stepTimer.restart()); });
        // Counts the goods whose standard price still differs from the purchase price after the
        // edit. The number is printed for the reader and does not stop the run.
        std::printf(
            "  steps (ms): %s; standard prices left unequal: %s\n", qPrintable(stepTimes.join(u' ')),
            qPrintable(db.QueryValue(
                QStringLiteral(R"(SELECT COUNT(*) FROM "goods" WHERE standard_price <> purchase_price)"),
                {})));
        std::printf("bulk price edit, %d goods: %.0f ms%s\n", r.goods, double(timer.nsecsElapsed()) / 1e6,
                    r.ok ? "" : " (refused)");
    }

    // One goods item with 10,000 movements in the last month: 6,000 deliveries, 4,000 purchases.
    const qint64 goods = 1;
    const QString today = db.ServerDateTime().date;
    db.StartWork();
    // Numbers run from 900001 to 906000 and would clash with demo orders of the same date only if
    // those reached that range. Quantities cycle through 1 to 40, and every 25th delivery has type
    // 1, 240 in total.
    for (int n = 1; n <= 6000; ++n) {
        // One parameter list serves both inserts, although the first names neither :vgoods nor
        // :vq. Sharing :vdate and :vno is what ties the detail row to its master row.
        const Params p{{"vdate", today},
                       {"vno", 900000 + n},
                       {"vgoods", goods},
                       {"vq", n % 40 + 1},
                       {"vtype", n % 25 == 0 ? 1 : 0}};
        db.ExecCommand(
            QStringLiteral(
                R"(INSERT INTO "sale_master" (regdate, sale_no, member_srl, sale_type, delivery_state,
                delivery_date, delivery_time) VALUES (:vdate, :vno, 1, :vtype, 3, :vdate, '120000'))"),
            p);
        db.ExecCommand(
            QStringLiteral(
                R"(INSERT INTO "sale_detail" (regdate, sale_no, goods_srl, goods_name, delivery_price,
                delivery_quantity, box_in_ea, ball_in_ea, sale_type) VALUES (:vdate, :vno, :vgoods, 'x', 900, :vq, 12, 6, :vtype))"),
            p);
    }
    // The purchases follow the same pattern with quantities from 1 to 90 and type 1 on every 30th,
    // 133 in total. Their numbers may equal those of the deliveries, as they go into separate
    // tables.
    for (int n = 1; n <= 4000; ++n) {
        const Params p{{"vdate", today},
                       {"vno", 900000 + n},
                       {"vgoods", goods},
                       {"vq", n % 90 + 1},
                       {"vtype", n % 30 == 0 ? 1 : 0}};
        db.ExecCommand(
            QStringLiteral(R"(INSERT INTO "buy_master" (regdate, buy_no, member_srl, buy_type, delivery_state,
                delivery_date, delivery_time) VALUES (:vdate, :vno, 1, :vtype, 3, :vdate, '080000'))"),
            p);
        db.ExecCommand(
            QStringLiteral(R"(INSERT INTO "buy_detail" (regdate, buy_no, detail_no, goods_srl, goods_name,
                delivery_price, delivery_quantity, box_in_ea, ball_in_ea) VALUES (:vdate, :vno, 1, :vgoods, 'x', 700, :vq, 12, 6))"),
            p);
    }
    // Ends the transaction around the 20,000 inserts, two per movement, before statistics are
    // gathered and the window reads them.
    db.CommitWork();
    // Goods item 1 now has far more movements than before. With the old statistics the planner
    // could expect a handful of rows and choose a plan that is slow for thousands.
    if (usingPostgres()) // as autovacuum would after such a load
        db.ExecCommand(QStringLiteral("ANALYZE"));
    // Setting EXPLAIN, even to an empty value, prints the plan of a deliveries query. The syntax
    // is PostgreSQL's; on SQLite the statement fails and the loop prints nothing. The goods number
    // is written into the text, so it has to follow a change of the constant above.
    if (qEnvironmentVariableIsSet("EXPLAIN")) {
        QSqlQuery e(db.handle());
        e.exec(QStringLiteral(R"(EXPLAIN ANALYZE
        SELECT m.delivery_date, m.delivery_time, p.user_company, d.delivery_price, d.delivery_quantity, m.sale_type,
               d.box_in_ea, d.ball_in_ea
          FROM "sale_detail" d
          JOIN "sale_master" m ON m.regdate = d.regdate AND m.sale_no = d.sale_no
          LEFT JOIN "member" p ON p.member_srl = m.member_srl
         WHERE d.goods_srl = 1 AND m.delivery_state = 3 AND m.delivery_date BETWEEN '20000101' AND '29991231'
         ORDER BY m.delivery_date, m.delivery_time, p.user_company, d.goods_name, d.regdate, d.sale_no)"));
        while (e.next())
            std::printf("%s\n", qPrintable(e.value(0).toString()));
    }
    Tgoodsfixsalebuyf moves(station);
    moves.setGoods(goods, QStringLiteral("x"), QString());
    moves.FormShow();
    const double status = medianMs(runs, [&] { moves.GridReLoad(); });
    std::printf("in/out status: %d purchases, %d deliveries\n", moves.inModel().dataRowCount(),
                moves.outModel().dataRowCount());
    // There is no SELECT to compare with here, so the line is printed without a ratio, in the
    // column widths of report().
    std::printf("%-46s %9.2f ms\n", "goods in/out status, 10,000+ movements", status);
    return 0;
}
