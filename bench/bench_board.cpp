// Order board and order entry timings on the test database (SQLite by default,
// PostgreSQL with VELMORA_TEST_DRIVER=QPSQL): each action next to its SELECT alone.

#include "bench_timing.h"
#include "board/order_board_window.h"
#include "core/grid_model.h"
#include "core/station.h"
#include "orders/sale_form_window.h"
#include "support/order_fixtures.h"
#include "support/scripted_dialogs.h"
#include "support/test_db.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <cstdio>
#include <functional>

using namespace velmora;
using namespace velmora::test;

namespace {

using velmora::bench::medianMs;

// Fills a test database with partners, orders and goods, then times window actions next to the
// bare SELECTs they are compared with. main() measures an action and its SELECT through medianMs,
// selectAll() reads a result set to its end so that fetching counts too, and report() prints both
// times. The windows share one Station, and through it the database and the scripted dialogs, so
// the fixtures are in place before the first window is built. Row counts printed between the
// timings show how much data an action handled. The optional pictures follow the timings, since
// they move selections and run an UPDATE.
void selectAll(Database& db, const QString& sql, const Params& p)
{
    QSqlQuery q = db.select(sql, p);
    const int n = q.record().count();
    while (q.next())
        for (int i = 0; i < n; ++i)
            (void)q.value(i);
}

// The ratio is action over SELECT: 30 ms against 20 ms prints 1.50, so what exceeds 1 is the time
// the window adds to its query.
void report(const char* what, double action, double select)
{
    std::printf("%-46s %9.2f ms   SELECT alone %8.2f ms   ratio %5.2f\n", what, action, select, action / select);
}

} // namespace

int main(int argc, char** argv)
{
    // Has to run before QApplication is constructed, because Qt picks its platform plugin there.
    // An unset or empty variable becomes offscreen, so no display is needed; a value set by the
    // caller is kept.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    TestDatabase t;
    Database& db = t.db();
    ScriptedDialogs dialogs;
    Station station(db, dialogs);
    std::printf("driver %s\n", usingPostgres() ? "QPSQL" : "QSQLITE");

    // 400 partners, 2,000 open orders (1,800 office, 200 PDA), one order of 200 lines,
    // one subcategory of 2,000 goods with prices, discounts and some last prices.
    db.StartWork();
    // The board's SELECT joins level names with user_type 2. Partners get levels 71 to 80, and
    // level 75 falls to those with p % 10 == 4, such as partners 4 and 14.
    db.ExecCommand(QStringLiteral(R"(INSERT INTO "member_level" (member_level_srl, name, user_type) VALUES (75, '일반', 2))"));
    for (qint64 p = 1; p <= 400; ++p)
        insertPartner(db, {.srl = p, .company = QStringLiteral("거래처 %1").arg(p), .level = 71 + p % 10,
                           .group = p % 5, .factoryType = p == 1 ? QStringLiteral("Y") : QStringLiteral("N")});
    // Every tenth order has type 3 and the others type 2, which gives the 200 and 1,800 orders of
    // the two lists. Order 1 goes to partner 1 + 1 % 400 = 2, order 400 to partner 1.
    for (qint64 n = 1; n <= 2000; ++n)
        insertOrder(db, {.saleNo = n, .member = 1 + n % 400, .orderType = n % 10 == 0 ? 3 : 2, .state = 1,
                         .name = QStringLiteral("주문 %1").arg(n), .price = n * 1000});
    for (qint64 g = 1; g <= 2000; ++g) {
        insertGoods(db, {.srl = g, .name = QStringLiteral("품목 %1").arg(g), .menu = 1, .item = 1, .box = 24, .ball = 6,
                         .prices = {1000, 1100, 1200, 1300, 1400, 1500, 1600, 1700, 1800, 1900}});
        if (g <= 200)
            insertLine(db, {.saleNo = 1, .goods = g, .quantity = g * 7, .price = 1000, .box = 24, .ball = 6,
                            .detailNo = g});
        // Every fourth goods item gets a last price for partner 1, 500 in total, so that partner's
        // list mixes goods with and without one.
        if (g % 4 == 0)
            db.ExecCommand(QStringLiteral(R"(INSERT INTO "last_factory" (member_srl, goods_srl, factory_price)
                                             VALUES (1, :vg, 990))"),
                           {{"vg", g}});
    }
    db.ExecCommand(QStringLiteral(R"(INSERT INTO "menu" (menu_srl, title) VALUES (1, '라면류'))"));
    db.ExecCommand(QStringLiteral(R"(INSERT INTO "menu_item" (menu_item_srl, menu_srl, name) VALUES (1, 1, '봉지면'))"));
    db.ExecCommand(QStringLiteral(R"(INSERT INTO "menu_item_discount" (menu_srl, menu_item_srl, member_srl, discount)
                                     VALUES (1, 1, 2, '7'))"));
    db.CommitWork();

    OrderBoard board(station);
    board.resize(1400, 800);
    board.FormClear(QStringLiteral("1"));

    const QString masterSql = QStringLiteral(R"(
SELECT m.sale_no, m.regdate, p.user_company, m.sale_name, m.sale_price, m.sale_type, m.delivery_state,
       COALESCE(l.name, ''), m.regtime, m.member_srl, m.order_type, p.user_level, p.factory_type,
       p.discount_check, m.delivery_no, p.user_group
FROM "sale_master_tmp" m
JOIN "member" p ON p.member_srl = m.member_srl
LEFT JOIN "member_level" l ON l.member_level_srl = p.user_level AND l.user_type = :vlevelkind
WHERE m.order_type <> 3 AND m.delivery_state = :vstate
ORDER BY m.delivery_state DESC, m.delivery_no, m.regdate, m.regtime, m.sale_no)");
    // replace() edits in place, hence the copy. It looks for the exact WHERE text: if that
    // condition changes in masterSql and not here, nothing is replaced and both statements read
    // the same list. The result has no :vstate, so only vlevelkind is bound for it.
    const QString masterSql2 = QString(masterSql).replace(
        QStringLiteral("m.order_type <> 3 AND m.delivery_state = :vstate"), QStringLiteral("m.order_type = 3"));
    const int runs = 15;
    const double refresh = medianMs(runs, [&] { board.Refresh(); });
    const double masterSelect = medianMs(runs, [&] {
        selectAll(db, masterSql, {{"vlevelkind", 2}, {"vstate", 1}});
        selectAll(db, masterSql2, {{"vlevelkind", 2}});
    });
    std::printf("lists: %d + %d rows\n", board.masterModel(1).dataRowCount(), board.masterModel(2).dataRowCount());
    report("board Refresh, 2,000 open orders", refresh, masterSelect);

    // insertOrder was given no date above, so this one must equal the date the fixtures put on an
    // order. A mismatch would show as 0 in the row count printed below.
    const double detail = medianMs(runs, [&] { board.DetailGrid(QStringLiteral("20240105"), 1); });
    const double detailSelect = medianMs(runs, [&] {
        selectAll(db, QStringLiteral(R"(SELECT goods_srl, goods_name, standard_size, order_price, ball_in_ea, box_in_ea,
                                        order_quantity, delivery_quantity FROM "sale_detail_tmp"
                                        WHERE regdate = :vregdate AND sale_no = :vsaleno ORDER BY detail_no, goods_srl)"),
                  {{"vregdate", QStringLiteral("20240105")}, {"vsaleno", 1}});
    });
    std::printf("detail: %d rows\n", board.detailModel().dataRowCount());
    report("detail grid, order of 200 lines", detail, detailSelect);

    RecordingBoard recorder;
    // Partner 1 has factoryType Y and the last prices, partner 2 the subcategory discount, so the
    // two passes time the same 2,000 goods under different pricing data.
    for (qint64 partner : {1, 2}) {
        Tsaleformf form(station, recorder);
        form.setPartner(partner, QStringLiteral("거래처"));
        form.FormShow();
        const double goods = medianMs(runs, [&] { form.GoodsQry(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("0")); });
        const double goodsSelect = medianMs(runs, [&] {
            // This SELECT has no price column, so price work done by GoodsQry counts in the
            // action's time and raises the ratio.
            selectAll(db, QStringLiteral(R"(SELECT g.goods_srl, g.goods_name, g.standard_size, COALESCE(k.name, ''),
                                            g.ball_in_ea, g.box_in_ea, g.ea_barcode, g.unit, g.delivery_unit,
                                            g.delivery_ea FROM "goods" g LEFT JOIN "maker" k ON k.maker_srl = g.maker_srl
                                            WHERE g.menu_srl = :vmenusrl AND g.menu_item_srl = :vmenuitemsrl
                                            ORDER BY g.goods_srl)"),
                      {{"vmenusrl", 1}, {"vmenuitemsrl", 1}});
        });
        std::printf("goods: %d rows, first price %s\n", form.goodsModel().dataRowCount(),
                    qPrintable(form.goodsModel().cell(5, 1)));
        report(partner == 1 ? "goods query, 2,000 goods, last-price partner"
                            : "goods query, 2,000 goods, discount partner",
               goods, goodsSelect);
    }
    // --screens DIR: pictures of the board and of the order entry window (run under a display).
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--screens"));
    // A trailing --screens without a directory is ignored. The directory must exist already, since
    // saving a pixmap does not create it.
    if (at >= 0 && at + 1 < args.size()) {
        const QString dir = args.at(at + 1);
        board.show();
        board.Refresh();
        board.selectRow(1, 1);
        board.grdmasterClickCell(3, 1);
        // Lets pending events run, so that layout and repaints caused by the selection and the
        // click are done before the picture is taken.
        app.processEvents();
        board.grab().save(dir + QStringLiteral("/order_board.png"));
        Tsaleformf form(station, recorder);
        // The last argument reads as the date 20240105 followed by order number 1, the order with
        // 200 lines that was also used for the detail timing.
        form.setPartner(2, QStringLiteral("거래처 2"), QStringLiteral("202401051"));
        db.ExecCommand(QStringLiteral(R"(UPDATE "sale_master_tmp" SET member_srl = 2 WHERE sale_no = 1)"));
        form.show();
        app.processEvents();
        form.grab().save(dir + QStringLiteral("/order_entry.png"));
        form.setGoodsRow(3);
        form.btnaddClick();
        app.processEvents();
        form.grab().save(dir + QStringLiteral("/order_entry_item_panel.png"));
    }
    return 0;
}
