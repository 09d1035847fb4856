// Years of a busy centre: every report window and list opened through its own handlers on
// the demo database and on one holding years of history, with both times and their ratio.
//
//   bench_years [--years N] [--orders-per-day K] [--lines L] [--partners P] [--goods G]
//
// The test database is used (SQLite in memory, or a schema of its own on the PostgreSQL
// server named by VELMORA_TEST_PG_* with VELMORA_TEST_DRIVER=QPSQL). The big centre is the
// demo set of P partners and G goods with N years of working days (Monday to Saturday)
// before it: K delivered orders a day of L lines each with their ledger rows and running
// balances, returns, daily collections, purchases and their (sold) lots. The demo's own
// ledger rows, which open at zero, are raised by what each partner owed when history ended,
// so the balances chain on into today's. Today's open orders are the demo's.

#include "admin/batch_insert.h"
#include "admin/demo_data.h"
#include "core/database.h"
#include "core/grid_model.h"
#include "core/station.h"
#include "core/text.h"
#include "goods/goods_fix_sale_buy_window.h"
#include "partners/company_sale_window.h"
#include "partners/partner_ledger_window.h"
#include "reports/receivable_window.h"
#include "reports/sale_buy_window.h"
#include "reports/settlement_window.h"
#include "support/scripted_dialogs.h"
#include "support/test_db.h"

#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

using namespace velmora;
using namespace velmora::test;

namespace {

struct Size
{
    int years = 1;
    int ordersPerDay = 600;
    int lines = 20;
    int partners = 1500;
    int goods = 20000;
};

// splitmix64, as the demo's: the same history on every run.
class Random
{
public:
    quint64 next()
    {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    qint64 range(qint64 lo, qint64 hi) { return lo + qint64(next() % quint64(hi - lo + 1)); }

private:
    quint64 m_state = 0xB16CE27EULL;
};

struct GoodsRow
{
    qint64 srl, ball, box, price, cost;
    QString name, size, unit, ea;
};

struct HistoryCounts
{
    qint64 orders = 0, lines = 0, ledger = 0, purchases = 0;
};

QString ymd(const QDate& d)
{
    return d.toString(QStringLiteral("yyyyMMdd"));
}

QString hms(int seconds)
{
    return QTime(0, 0).addSecs(seconds).toString(QStringLiteral("HHmmss"));
}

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

HistoryCounts fillHistory(Database& db, const Size& size, const QDate& today)
{
    HistoryCounts n;
    Random rng;
    const std::vector<qint64> customers = members(db, 2), suppliers = members(db, 1);
    std::vector<GoodsRow> goods;
    {
        QSqlQuery q = db.select(QStringLiteral(R"(SELECT goods_srl, ball_in_ea, box_in_ea, standard_price,
                                                  purchase_price, goods_name, standard_size, unit, ea_barcode
                                                  FROM "goods" ORDER BY goods_srl)"));
        while (q.next())
            goods.push_back({q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toLongLong(),
                             std::max<qint64>(10, q.value(3).toLongLong()), q.value(4).toLongLong(),
                             q.value(5).toString(), q.value(6).toString(), q.value(7).toString(),
                             q.value(8).toString()});
    }
    if (customers.empty() || suppliers.empty() || goods.size() < size_t(size.lines))
        throw DbError(QStringLiteral("the demo set has too few partners or goods"));
    qint64 saleSrl = TextToInt64(
        db.QueryValue(QStringLiteral(R"(SELECT MAX(settlement_srl) FROM "sale_settlement")"), {}));
    qint64 buySrl =
        TextToInt64(db.QueryValue(QStringLiteral(R"(SELECT MAX(settlement_srl) FROM "buy_settlement")"), {}));
    const qint64 demoSale = saleSrl, demoBuy = buySrl;
    std::map<qint64, qint64> balance;

    // The demo's own trade starts three weeks back; history ends the day before that.
    const QDate last = today.addDays(-22), first = last.addYears(-size.years).addDays(1);
    std::vector<QDate> days;
    for (QDate d = first; d <= last; d = d.addDays(1))
        if (d.dayOfWeek() != Qt::Sunday)
            days.push_back(d);

    const QString staff = QStringLiteral("김영수");
    for (size_t start = 0; start < days.size(); start += 10) {
        Transaction tx(db);
        BatchInsert sm(db, "sale_master",
                       {"regdate",        "regtime",       "sale_no",         "sale_name",
                        "member_srl",     "order_type",    "sale_price",      "discount_price",
                        "delivery_price", "sale_type",     "delivery_state",  "delivery_no",
                        "delivery_date",  "delivery_time", "discount_check",  "factory_type",
                        "order_mansrl",   "order_manname", "delivery_mansrl", "delivery_manname"});
        BatchInsert sd(db, "sale_detail",
                       {"regdate",           "regtime",        "sale_no",        "goods_srl",
                        "ea_barcode",        "goods_name",     "standard_size",  "unit",
                        "ball_in_ea",        "box_in_ea",      "order_quantity", "order_price",
                        "delivery_quantity", "delivery_price", "delivery_state", "detail_no",
                        "sale_type",         "delivery_unit",  "delivery_ea",    "standard_price",
                        "officeman_srl",     "man_name",       "purchase_price", "check_state"});
        BatchInsert ss(db, "sale_settlement",
                       {"settlement_srl", "regdate", "regtime", "sale_no", "member_srl", "total_tab",
                        "sale_price", "pay_price", "discount_price", "end_total_tab", "datatype",
                        "save_regdate", "save_regtime", "officeman_srl", "officeman_name"});
        BatchInsert bm(db, "buy_master",
                       {"regdate", "regtime", "buy_no", "buy_name", "member_srl", "buy_price",
                        "discount_price", "buy_type", "delivery_state", "delivery_date", "delivery_time",
                        "officeman_srl", "officeman_name"});
        BatchInsert bd(db, "buy_detail",
                       {"regdate", "buy_no", "detail_no", "goods_srl", "goods_name", "standard_size", "unit",
                        "standard_price", "order_price", "order_quantity", "delivery_price",
                        "delivery_quantity", "box_in_ea", "ball_in_ea", "out_quantity"});
        BatchInsert bs(db, "buy_settlement",
                       {"settlement_srl", "regdate", "regtime", "buy_no", "member_srl", "total_tab",
                        "buy_price", "pay_price", "discount_price", "end_total_tab", "datatype",
                        "save_regdate", "save_regtime", "officeman_srl", "officeman_name"});
        BatchInsert counter(db, "sale_statement_tmp", {"regdate", "sale_no"});
        for (size_t di = start; di < std::min(days.size(), start + 10); ++di) {
            const QDate day = days[di];
            const QString date = ymd(day);
            // Purchases in the morning: one for every ten orders, their lots long sold.
            const int buys = std::max(1, size.ordersPerDay / 10);
            for (int b = 1; b <= buys; ++b) {
                const qint64 member = suppliers[size_t(rng.range(0, qint64(suppliers.size()) - 1))];
                const qint64 type = b % 40 == 0 ? 1 : 0;
                const int lineCount = type == 1 ? 1 : 10;
                const int at = 7 * 3600 + b * 7;
                qint64 total = 0;
                QString name;
                for (int k = 1; k <= lineCount; ++k) {
                    const GoodsRow& g = goods[size_t(rng.range(0, qint64(goods.size()) - 1))];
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
                bm.add({date, hms(at), b, name, member, total, qint64(0), type, qint64(3), date,
                        hms(at + 1800), qint64(2), staff});
                qint64& owed = balance[member];
                const qint64 after = type == 1 ? owed - total : owed + total;
                bs.add({++buySrl, date, hms(at), b, member, owed, total, qint64(0), qint64(0), after, type,
                        date, hms(at + 1800), qint64(2), staff});
                owed = after;
                ++n.purchases;
                ++n.ledger;
            }
            // Deliveries through the day, a return now and then.
            for (int o = 1; o <= size.ordersPerDay; ++o) {
                const qint64 member = customers[size_t(rng.range(0, qint64(customers.size()) - 1))];
                const bool isReturn = o % 50 == 0;
                const int lineCount = isReturn ? 2 : size.lines;
                const int at = 8 * 3600 + o * 40000 / std::max(1, size.ordersPerDay);
                qint64 total = 0;
                QString name;
                std::vector<size_t> taken;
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
                            hms(at),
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
                            QStringLiteral("최서연"),
                            isReturn ? g.price : g.cost,
                            qint64(2)});
                }
                name += QStringLiteral(" 외 %1건").arg(lineCount - 1);
                qint64& owed = balance[member];
                const qint64 amount = isReturn ? std::min(total, std::max<qint64>(0, owed)) : total;
                sm.add({date,
                        hms(at),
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
                        hms(at + 5400),
                        QStringLiteral("N"),
                        QStringLiteral("N"),
                        qint64(3),
                        QStringLiteral("이지은"),
                        qint64(5),
                        QStringLiteral("최서연")});
                const qint64 after = isReturn ? owed - amount : owed + amount;
                ss.add({++saleSrl, date, hms(at), o, member, owed, amount, qint64(0), qint64(0), after,
                        isReturn ? 1 : 0, date, hms(at + 5400), qint64(5), QStringLiteral("최서연")});
                owed = after;
                ++n.orders;
                n.lines += lineCount;
                ++n.ledger;
            }
            counter.add({date, size.ordersPerDay});
            // Collections in the evening: a sixth of the customers pay most of what they owe,
            // suppliers are paid on Saturdays.
            int second = 0;
            for (qint64 member : customers) {
                qint64& owed = balance[member];
                if (owed <= 0 || member % 6 != day.dayOfWeek() % 6)
                    continue;
                const qint64 pay = owed * rng.range(60, 100) / 100 / 1000 * 1000;
                if (pay <= 0)
                    continue;
                const QString time = hms(22 * 3600 + second++);
                ss.add({++saleSrl, date, time, qint64(0), member, owed, qint64(0), pay, qint64(0), owed - pay,
                        qint64(2), date, time, qint64(3), QStringLiteral("이지은")});
                owed -= pay;
                ++n.ledger;
            }
            if (day.dayOfWeek() == Qt::Saturday)
                for (qint64 member : suppliers) {
                    qint64& owed = balance[member];
                    if (owed == 0)
                        continue;
                    const QString time = hms(21 * 3600 + 1800 + second++);
                    bs.add({++buySrl, date, time, qint64(0), member, owed, qint64(0), owed, qint64(0),
                            qint64(0), qint64(2), date, time, qint64(2), staff});
                    owed = 0;
                    ++n.ledger;
                }
        }
        for (BatchInsert* b : {&sm, &sd, &ss, &bm, &bd, &bs, &counter})
            b->finish();
        tx.commit();
        std::fprintf(stderr, "history: %zu of %zu days\r", std::min(days.size(), start + 10), days.size());
    }
    std::fprintf(stderr, "\n");
    // The demo's ledger rows came first (the lowest numbers) and opened at zero.
    Transaction tx(db);
    for (const auto& [member, owed] : balance) {
        if (owed == 0)
            continue;
        for (const char* table : {"sale_settlement", "buy_settlement"})
            db.ExecCommand(QStringLiteral(R"(UPDATE "%1" SET total_tab = total_tab + :vowed,
                                             end_total_tab = end_total_tab + :vowed
                                             WHERE member_srl = :vmember AND settlement_srl <= :vlast)")
                               .arg(QLatin1String(table)),
                           {{"vowed", owed},
                            {"vmember", member},
                            {"vlast", QLatin1String(table) == u"sale_settlement" ? demoSale : demoBuy}});
        db.ExecCommand(
            QStringLiteral(
                R"(UPDATE "member" SET total_tab = total_tab + :vowed WHERE member_srl = :vmember)"),
            {{"vowed", owed}, {"vmember", member}});
    }
    tx.commit();
    return n;
}

double medianMs(int runs, const std::function<void()>& f)
{
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        f();
        t.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

struct Figure
{
    QString window;
    double ms = 0;
    int rows = 0;
};

// The partner with the most ledger rows, the goods item delivered most often in the last
// year and its name.
struct Subjects
{
    qint64 partner = 0;
    QString company;
    qint64 goods = 0;
    QString goodsName, goodsSize;
};

Subjects pickSubjects(Database& db, const QDate& today)
{
    Subjects s;
    {
        QSqlQuery q = db.select(QStringLiteral(R"(SELECT s.member_srl, COUNT(*) AS n FROM "sale_settlement" s
                                                  GROUP BY s.member_srl ORDER BY n DESC, s.member_srl LIMIT 1)"));
        if (q.next())
            s.partner = q.value(0).toLongLong();
    }
    s.company = db.QueryValue(QStringLiteral(R"(SELECT user_company FROM "member" WHERE member_srl = :vsrl)"),
                              {{"vsrl", s.partner}});
    QSqlQuery g = db.select(QStringLiteral(R"(SELECT d.goods_srl, COUNT(*) AS n FROM "sale_detail" d
                                              WHERE d.regdate >= :vfrom GROUP BY d.goods_srl
                                              ORDER BY n DESC, d.goods_srl LIMIT 1)"),
                            {{"vfrom", ymd(today.addYears(-1))}});
    if (g.next())
        s.goods = g.value(0).toLongLong();
    QSqlQuery n =
        db.select(QStringLiteral(R"(SELECT goods_name, standard_size FROM "goods" WHERE goods_srl = :vsrl)"),
                  {{"vsrl", s.goods}});
    if (n.next()) {
        s.goodsName = n.value(0).toString();
        s.goodsSize = n.value(1).toString();
    }
    return s;
}

std::vector<Figure> measure(Station& station, const QDate& today, int runs)
{
    const Subjects s = pickSubjects(station.db, today);
    std::vector<Figure> out;
    auto add = [&](const char* what, const std::function<int()>& open) {
        int rows = 0;
        const double ms = medianMs(runs, [&] { rows = open(); });
        out.push_back({QString::fromUtf8(what), ms, rows});
    };
    add("일 보 on opening (today)", [&] {
        Tsettlementf w(station);
        w.FormShow();
        return w.settlementModel().dataRowCount();
    });
    add("일 보, one month with charts", [&] {
        Tsettlementf w(station);
        w.FormShow();
        w.dtpdate1->setDate(today.addMonths(-1));
        w.btnsearchClick();
        return w.settlementModel().dataRowCount();
    });
    add("거래처원장, busiest partner, 3 months", [&] {
        Tpartnerledgerf w(station, s.partner);
        w.FormShow();
        return w.ledgerModel().dataRowCount();
    });
    add("거래처원장, busiest partner, one year", [&] {
        Tpartnerledgerf w(station, s.partner);
        w.FormShow();
        w.dtpdate1->setDate(today.addYears(-1));
        w.btnsearchClick();
        return w.ledgerModel().dataRowCount();
    });
    add("미수금 현황, all partners", [&] {
        Treceivablef w(station);
        w.FormShow();
        return w.agingModel().dataRowCount();
    });
    add("입.출고현황, one day", [&] {
        Tsalebuyf w(station);
        w.FormShow();
        return w.masterModel().dataRowCount();
    });
    add("입.출고현황, one year", [&] {
        Tsalebuyf w(station);
        w.FormShow();
        w.dtpdate1_1->setDate(today.addYears(-1));
        w.btnsearch1Click();
        return w.masterModel().dataRowCount();
    });
    add("주문 내역 조회, busiest partner, one year", [&] {
        Tcompanysalef w(station);
        w.setPartner(s.partner, s.company, QStringLiteral("2"));
        w.FormShow();
        w.dtpdate1->setDate(today.addYears(-1));
        w.GridReLoad(-1);
        return w.masterModel().dataRowCount();
    });
    add("입출고 내역, one item, one year", [&] {
        Tgoodsfixsalebuyf w(station);
        w.setGoods(s.goods, s.goodsName, s.goodsSize);
        w.FormShow();
        w.dtpdate1->setDate(today.addYears(-1));
        w.GridReLoad();
        return w.outModel().dataRowCount();
    });
    return out;
}

qint64 count(Database& db, const char* table)
{
    return TextToInt64(
        db.QueryValue(QStringLiteral(R"(SELECT COUNT(*) FROM "%1")").arg(QLatin1String(table)), {}));
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    Size size;
    int hold = 0; // seconds the big database stays after the figures, to look at it by hand
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        const int v = args[i + 1].toInt();
        if (args[i] == u"--years")
            size.years = v;
        else if (args[i] == u"--orders-per-day")
            size.ordersPerDay = v;
        else if (args[i] == u"--lines")
            size.lines = v;
        else if (args[i] == u"--partners")
            size.partners = v;
        else if (args[i] == u"--goods")
            size.goods = v;
        else if (args[i] == u"--hold")
            hold = v;
    }
    std::printf("driver %s; big centre: %d year(s), %d orders a day of %d lines, %d partners, %d goods\n",
                usingPostgres() ? "QPSQL" : "QSQLITE", size.years, size.ordersPerDay, size.lines,
                size.partners, size.goods);
    ScriptedDialogs dialogs;

    TestDatabase demoDb;
    loadDemoData(demoDb.db(), DemoSize{});
    const QDate today = demoDb.db().serverNow().date();
    Station demoStation(demoDb.db(), dialogs);
    measure(demoStation, today, 1); // warm-up
    const std::vector<Figure> demo = measure(demoStation, today, 5);

    TestDatabase bigDb;
    Database& big = bigDb.db();
    QElapsedTimer fill;
    fill.start();
    {
        DemoSize s;
        s.goods = size.goods;
        s.partners = size.partners;
        loadDemoData(big, s);
    }
    const HistoryCounts h = fillHistory(big, size, today);
    if (usingPostgres())
        for (const char* table : {"sale_master", "sale_detail", "sale_settlement", "buy_master", "buy_detail",
                                  "buy_settlement", "member", "sale_statement_tmp"})
            big.ExecCommand(QStringLiteral(R"(ANALYZE "%1")").arg(QLatin1String(table)));
    std::printf("filled in %.1f s: %lld orders, %lld lines, %lld ledger rows, %lld purchases of history; "
                "tables now: sale_master %lld, sale_detail %lld, sale_settlement %lld, buy_master %lld\n",
                double(fill.elapsed()) / 1000.0, h.orders, h.lines, h.ledger, h.purchases,
                count(big, "sale_master"), count(big, "sale_detail"), count(big, "sale_settlement"),
                count(big, "buy_master"));
    // Every customer's stored balance is the one its last ledger row left.
    std::printf(
        "customers whose balance is not their ledger's last: %s\n",
        qPrintable(big.QueryValue(QStringLiteral(R"(SELECT COUNT(*) FROM "member" m WHERE m.user_type = 2
                    AND m.total_tab <> COALESCE((SELECT s.end_total_tab FROM "sale_settlement" s
                        WHERE s.member_srl = m.member_srl
                        ORDER BY s.save_regdate DESC, s.save_regtime DESC, s.settlement_srl DESC LIMIT 1), 0))"),
                                  {})));
    Station bigStation(big, dialogs);
    measure(bigStation, today, 1);
    const std::vector<Figure> years = measure(bigStation, today, 3);
    if (hold > 0) {
        std::printf("big database kept for %d s (schema %s)\n", hold, qPrintable(bigDb.config().schema));
        std::fflush(stdout);
        QThread::sleep(hold);
    }

    // Hangul takes two columns on a terminal: pad by what is seen, not by bytes.
    const auto padded = [](const QString& text, int width) {
        int seen = 0;
        for (const QChar c : text)
            seen += c.unicode() >= 0x1100 ? 2 : 1;
        return (text + QString(std::max(0, width - seen), u' ')).toUtf8();
    };
    std::printf("\n%s %10s %10s %7s %9s %9s\n", padded(QStringLiteral("window"), 44).constData(), "demo ms",
                "big ms", "ratio", "demo rows", "big rows");
    for (size_t i = 0; i < demo.size(); ++i)
        std::printf("%s %10.1f %10.1f %7.2f %9d %9d\n", padded(demo[i].window, 44).constData(), demo[i].ms,
                    years[i].ms, years[i].ms / std::max(0.01, demo[i].ms), demo[i].rows, years[i].rows);
    return 0;
}
