/*
 * Fills the trade tables with a long made-up past that ends before the demo's own trade begins.
 * loadDemoHistory reads the partners and goods already in the database, walks the working days in
 * order and writes purchases, deliveries, collections and supplier payments through one batch
 * writer per table. A single map of running balances links these steps: every ledger row opens
 * with a balance from it and leaves the closing one behind, so days and steps must stay in time
 * order. What is left at the end is added to the demo's own rows before the one commit.
 */
#include "admin/admin_tasks.h"
#include "admin/batch_insert.h"
#include "admin/demo_data_parts.h"
#include "core/text.h"

#include <algorithm>

namespace velmora {

namespace {

using demo::columnNames;
using demo::hms;
using demo::Random;
using demo::staffName;
using demo::ymd;

struct GoodsRow
{
    qint64 srl, ball, box, price, cost;
    QString name, size, unit, ea;
};

// The fixed order matters: loadDemoHistory picks partners by their position in this list, and the
// customers with the lowest numbers get the most orders.
std::vector<qint64> members(Database& db, int type)
{
    std::vector<qint64> out;
    QSqlQuery q = db.select(QStringLiteral(R"(SELECT member_srl FROM "member" WHERE user_type = :vtype
                                              ORDER BY member_srl)"),
                            {{"vtype", type}});
    while (q.next())
        out.push_back(q.value(0).toLongLong());
    return out;
}

// A missing or tiny standard price becomes 10, so no order line comes out with a zero amount.
// GoodsRow is filled by position, so the SELECT list must keep the order of its fields.
std::vector<GoodsRow> goodsRows(Database& db)
{
    std::vector<GoodsRow> goods;
    QSqlQuery q = db.select(QStringLiteral(R"(SELECT goods_srl, ball_in_ea, box_in_ea, standard_price,
                                              purchase_price, goods_name, standard_size, unit, ea_barcode
                                              FROM "goods" ORDER BY goods_srl)"));
    while (q.next())
        goods.push_back({q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toLongLong(),
                         std::max<qint64>(10, q.value(3).toLongLong()), q.value(4).toLongLong(),
                         q.value(5).toString(), q.value(6).toString(), q.value(7).toString(),
                         q.value(8).toString()});
    return goods;
}

// The secondary indexes of the trade tables, to drop before a big load and make again
// after it: one sort per index instead of a random insert per row.
struct IndexDef
{
    QString name, sql;
};

std::vector<IndexDef> tradeIndexes(Database& db)
{
    std::vector<IndexDef> out;
    // PostgreSQL leaves out unique indexes, among them those behind primary keys, which cannot be
    // dropped on their own. In SQLite the automatic indexes of such constraints have a NULL sql
    // and drop out that way.
    const QString sql = db.dialect() == Dialect::PostgreSQL
                            ? QStringLiteral(R"(SELECT indexname, indexdef FROM pg_indexes
                                                WHERE schemaname = current_schema() AND tablename = :vtable
                                                AND indexdef NOT LIKE 'CREATE UNIQUE%' ORDER BY indexname)")
                            : QStringLiteral(R"(SELECT name, sql FROM sqlite_master WHERE type = 'index'
                                                AND tbl_name = :vtable AND sql IS NOT NULL ORDER BY name)");
    for (const char* table :
         {"sale_master", "sale_detail", "sale_settlement", "buy_master", "buy_detail", "buy_settlement"}) {
        QSqlQuery q = db.select(sql, {{"vtable", QString::fromLatin1(table)}});
        while (q.next())
            out.push_back({q.value(0).toString(), q.value(1).toString()});
    }
    return out;
}

QString timeOfDay(int seconds)
{
    return hms(QTime(0, 0).addSecs(seconds));
}

} // namespace

// Throws AdminError on bad arguments, too little base data or older sales, each time before a row
// is written. The returned lines count covers sales but not purchases, while ledgerRows adds up
// both ledgers.
DemoHistoryResult loadDemoHistory(Database& db, const DemoHistory& history,
                                  const std::function<void(qsizetype, qsizetype)>& progress)
{
    if (history.years < 0 || history.days < 0 || history.ordersPerDay < 1 || history.lines < 1)
        throw AdminError(QStringLiteral("기간, 하루 주문 수와 주문당 품목 수는 1 이상이어야 합니다."));
    DemoHistoryResult n;
    // The fixed seed repeats the same trade for the same arguments, base data and date. Adding or
    // moving one draw changes all that follow it.
    Random rng(0xB16CE27EULL);
    const QDate today = db.serverNow().date();
    // The demo's own trade starts three weeks back; history ends the day before that.
    const QDate last = today.addDays(-22);
    // A positive day count wins over years. Both ends are included: days = 1 gives first = last,
    // and one year up to 10 March starts on 11 March of the year before.
    const QDate first =
        history.days > 0 ? last.addDays(1 - history.days) : last.addYears(-history.years).addDays(1);

    Transaction tx(db);
    const std::vector<qint64> customers = members(db, 2), suppliers = members(db, 1);
    const std::vector<GoodsRow> goods = goodsRows(db);
    // The goods check also protects the pick loop for order lines: it draws until it finds an item
    // not yet in the order, and with fewer goods than lines it would never end.
    if (customers.empty() || suppliers.empty() || goods.size() < size_t(history.lines))
        throw AdminError(
            QStringLiteral("데모 자료의 거래처나 품목이 모자랍니다 (품목은 주문당 품목 수 이상)."));
    if (const qint64 older = TextToInt64(
            db.QueryValue(QStringLiteral(R"(SELECT COUNT(*) FROM "sale_master" WHERE regdate <= :vlast)"),
                          {{"vlast", ymd(last)}})))
        throw AdminError(QStringLiteral("지난 거래 자료가 이미 있습니다 (%1건).").arg(older));

    qint64 saleSrl = TextToInt64(
        db.QueryValue(QStringLiteral(R"(SELECT MAX(settlement_srl) FROM "sale_settlement")"), {}));
    qint64 buySrl =
        TextToInt64(db.QueryValue(QStringLiteral(R"(SELECT MAX(settlement_srl) FROM "buy_settlement")"), {}));
    // The highest ledger numbers before the load. New rows count on from here, so these two mark
    // off the older rows whose balances are raised at the end.
    const qint64 demoSale = saleSrl, demoBuy = buySrl;
    // The open balance of each partner, carried from day to day. One map serves customers and
    // suppliers, as a member has a single user_type, and a new entry starts at zero.
    std::map<qint64, qint64> balance;

    std::vector<QDate> days;
    for (QDate d = first; d <= last; d = d.addDays(1))
        if (d.dayOfWeek() != Qt::Sunday)
            days.push_back(d);

    std::vector<IndexDef> indexes;
    // The product is taken in 64 bits because years of trade can pass the int range. 300 days with
    // 200 orders of 5 lines count as 300000; short return orders make the real number a little
    // lower.
    if (qint64(days.size()) * history.ordersPerDay * history.lines >= history.reindexFromLines) {
        indexes = tradeIndexes(db);
        for (const IndexDef& i : indexes)
            db.ExecCommand(QStringLiteral(R"(DROP INDEX "%1")").arg(i.name));
    }

    // These names are written beside the staff numbers 3, 5 and 2, so changing one here needs the
    // same change in the add calls.
    const QString office = staffName(3), picker = staffName(5), buyer = staffName(2);
    BatchInsert sm(db, QStringLiteral("sale_master"), columnNames(demo::kSaleMasterColumns));
    BatchInsert sd(db, QStringLiteral("sale_detail"), columnNames(demo::kSaleDetailColumns));
    BatchInsert ss(db, QStringLiteral("sale_settlement"), columnNames(demo::kSaleLedgerColumns));
    BatchInsert bm(db, QStringLiteral("buy_master"), columnNames(demo::kBuyMasterColumns));
    BatchInsert bd(db, QStringLiteral("buy_detail"), columnNames(demo::kBuyDetailColumns));
    BatchInsert bs(db, QStringLiteral("buy_settlement"), columnNames(demo::kBuyLedgerColumns));
    BatchInsert counter(db, "sale_statement_tmp", {"regdate", "sale_no"});
    std::vector<size_t> taken;
    for (size_t di = 0; di < days.size(); ++di) {
        const QDate day = days[di];
        const QString date = ymd(day);
        // Purchases in the morning, one for every ten orders; their lots are long sold.
        const int buys = std::max(1, history.ordersPerDay / 10);
        // Purchase numbers restart at 1 each day. 45 orders a day give 4 purchases, 5 orders still
        // give 1, and a return to the supplier turns up only from 400 orders a day.
        for (int b = 1; b <= buys; ++b) {
            const qint64 member = suppliers[size_t(rng.range(0, qint64(suppliers.size()) - 1))];
            const qint64 type = b % 40 == 0 ? 1 : 0; // now and then goods go back to the supplier
            const int lineCount = type == 1 ? 1 : std::min(10, int(goods.size()));
            const int at = 7 * 3600 + b * 7;
            qint64 total = 0;
            QString name;
            for (int k = 1; k <= lineCount; ++k) {
                const GoodsRow& g = goods[size_t(rng.range(0, qint64(goods.size()) - 1))];
                // Suppliers deliver whole boxes: a box of 12 and a draw of 3 give 36 pieces. Goods
                // without a box size count as boxes of one.
                const qint64 qty = std::max<qint64>(1, g.box) * rng.range(2, 10);
                const qint64 price = std::max<qint64>(10, g.cost);
                total += qty * price;
                if (k == 1)
                    name = g.name;
                bd.add({date, b, k, g.srl, g.name, g.size, g.unit, g.price, price, qty, price, qty, g.box,
                        g.ball, qint64(0)});
            }
            if (lineCount > 1)
                name += QStringLiteral(" 외 %1건").arg(lineCount - 1);
            bm.add({date, timeOfDay(at), b, name, member, total, qint64(0), type, qint64(3), date,
                    timeOfDay(at + 1800), qint64(2), buyer});
            // A reference into the map, so it must be overwritten only after the row has taken the
            // balance before and after. A return keeps a positive total and lowers the balance.
            qint64& owed = balance[member];
            const qint64 after = type == 1 ? owed - total : owed + total;
            bs.add({++buySrl, date, timeOfDay(at), b, member, owed, total, qint64(0), qint64(0), after, type,
                    date, timeOfDay(at + 1800), QString(), qint64(2), buyer});
            owed = after;
            ++n.purchases;
            ++n.ledgerRows;
        }
        // Deliveries through the day, a return now and then.
        for (int o = 1; o <= history.ordersPerDay; ++o) {
            // A few partners order much more than the rest, as in a real centre: the square of
            // a uniform number favours the first ones (the busiest takes about 1/sqrt(n)).
            const double u = double(rng.next() >> 11) / double(1ull << 53);
            // u lies in [0, 1) and uses 53 random bits, which a double holds exactly. With 100
            // customers, u = 0.5 gives index 25, so half of the orders fall on the first quarter
            // of the list.
            const qint64 member =
                customers[std::min(customers.size() - 1, size_t(double(customers.size()) * u * u))];
            const bool isReturn = o % 50 == 0;
            const int lineCount = isReturn ? std::min(2, history.lines) : history.lines;
            // Spreads the orders evenly over 40000 seconds from 08:00. With 200 a day the first is
            // at 08:03:20 and the last at 19:06:40; delivery 90 minutes later still falls on the
            // same day.
            const int at = 8 * 3600 + o * 40000 / history.ordersPerDay;
            const QString time = timeOfDay(at), deliveredAt = timeOfDay(at + 5400);
            qint64 total = 0;
            QString name;
            taken.clear();
            for (int k = 1; k <= lineCount; ++k) {
                size_t gi = 0;
                do
                    gi = size_t(rng.range(0, qint64(goods.size()) - 1));
                while (std::find(taken.begin(), taken.end(), gi) != taken.end());
                taken.push_back(gi);
                const GoodsRow& g = goods[gi];
                const qint64 qty = rng.range(1, 24);
                total += qty * g.price;
                if (k == 1)
                    name = g.name;
                sd.add({date,
                        time,
                        o,
                        g.srl,
                        g.ea,
                        g.name,
                        g.size,
                        g.unit,
                        g.ball,
                        g.box,
                        qty,
                        g.price,
                        qty,
                        g.price,
                        qint64(2),
                        k,
                        qint64(0),
                        QStringLiteral("ea"),
                        qint64(1),
                        g.price,
                        qint64(5),
                        picker,
                        isReturn ? g.price : g.cost,
                        qint64(2)});
            }
            if (lineCount > 1)
                name += QStringLiteral(" 외 %1건").arg(lineCount - 1);
            sm.add({date,
                    time,
                    o,
                    name,
                    member,
                    qint64(2),
                    total,
                    qint64(0),
                    total,
                    isReturn ? 1 : 0,
                    qint64(3),
                    isReturn ? 0 : 1 + o % 8,
                    date,
                    deliveredAt,
                    QStringLiteral("N"),
                    QStringLiteral("N"),
                    qint64(3),
                    office,
                    qint64(5),
                    picker});
            qint64& owed = balance[member];
            const qint64 after = isReturn ? owed - total : owed + total;
            ss.add({++saleSrl, date, time, o, member, owed, total, qint64(0), qint64(0), after,
                    isReturn ? 1 : 0, date, deliveredAt, QString(), qint64(5), picker});
            owed = after;
            ++n.orders;
            n.lines += lineCount;
            ++n.ledgerRows;
        }
        // Order numbers ran from 1 to ordersPerDay, so this records the last number used on that
        // date.
        counter.add({date, history.ordersPerDay});
        // Collections in the evening: a sixth of the customers pay most of what they owe;
        // suppliers are paid on Saturdays.
        int second = 0;
        for (qint64 member : customers) {
            qint64& owed = balance[member];
            // Weekdays 1 to 6 leave the remainders 1 to 5 and 0, so each customer has one
            // collection day a week: member 8 leaves 2 and pays on Tuesday, member 12 on Saturday.
            if (owed <= 0 || member % 6 != day.dayOfWeek() % 6)
                continue;
            // Rounds down to whole thousands: 123456 at 75 percent is 92592 and becomes 92000. A
            // small debt can round to nothing and then waits for a later week.
            const qint64 pay = owed * rng.range(60, 100) / 100 / 1000 * 1000;
            if (pay <= 0)
                continue;
            const QString time = timeOfDay(22 * 3600 + second++);
            ss.add({++saleSrl, date, time, qint64(0), member, owed, qint64(0), pay, qint64(0), owed - pay,
                    qint64(2), date, time, QString(), qint64(3), office});
            owed -= pay;
            ++n.ledgerRows;
        }
        if (day.dayOfWeek() == Qt::Saturday)
            for (qint64 member : suppliers) {
                qint64& owed = balance[member];
                if (owed == 0)
                    continue;
                // The counter runs on from the collections: after 40 of them the first supplier is
                // paid at 21:30:40.
                const QString time = timeOfDay(21 * 3600 + 1800 + second++);
                bs.add({++buySrl, date, time, qint64(0), member, owed, qint64(0), owed, qint64(0), qint64(0),
                        qint64(2), date, time, QString(), qint64(2), buyer});
                owed = 0;
                ++n.ledgerRows;
            }
        if (progress)
            progress(qsizetype(di) + 1, qsizetype(days.size()));
    }
    // All writers finish before the indexes come back, so each index is built once over complete
    // tables.
    for (BatchInsert* b : {&sm, &sd, &ss, &bm, &bd, &bs, &counter})
        b->finish();
    for (const IndexDef& i : indexes)
        db.ExecCommand(i.sql);
    // Without this, PostgreSQL's planner would go on judging the tables by their state before the
    // load until the next automatic run.
    if (db.dialect() == Dialect::PostgreSQL)
        for (const char* table : {"sale_master", "sale_detail", "sale_settlement", "buy_master", "buy_detail",
                                  "buy_settlement", "sale_statement_tmp"})
            db.ExecCommand(QStringLiteral(R"(ANALYZE "%1")").arg(QLatin1String(table)));

    // The demo's ledger rows came first (the lowest numbers) and opened at zero.
    for (const auto& [member, owed] : balance) {
        if (owed == 0)
            continue;
        // Only rows up to the old maximum are raised, as the history rows already hold their
        // running balance. With 50000 left over, a demo row that went from 0 to 30000 now goes
        // from 50000 to 80000.
        for (const auto& [table, upTo] : {std::pair{QStringLiteral("sale_settlement"), demoSale},
                                          std::pair{QStringLiteral("buy_settlement"), demoBuy}})
            db.ExecCommand(QStringLiteral(R"(UPDATE "%1" SET total_tab = total_tab + :vowed,
                                             end_total_tab = end_total_tab + :vowed
                                             WHERE member_srl = :vmember AND settlement_srl <= :vlast)")
                               .arg(table),
                           {{"vowed", owed}, {"vmember", member}, {"vlast", upTo}});
        db.ExecCommand(
            QStringLiteral(
                R"(UPDATE "member" SET total_tab = total_tab + :vowed WHERE member_srl = :vmember)"),
            {{"vowed", owed}, {"vmember", member}});
    }
    tx.commit();
    return n;
}

} // namespace velmora
