// Years of a busy centre: every report window and list opened through its own handlers on
// the demo database and on one holding years of history, with both times and their ratio.
//
//   bench_years [--years N] [--orders-per-day K] [--lines L] [--partners P] [--goods G]
//
// The test database is used (SQLite in memory, or a schema of its own on the PostgreSQL
// server named by VELMORA_TEST_PG_* with VELMORA_TEST_DRIVER=QPSQL). The big centre is the
// demo set of P partners and G goods with N years of history before it, as
// `velmora-admin demo --years N` makes it (loadDemoHistory). On PostgreSQL the server's own
// time for each window's statements is shown too when the database has the
// pg_stat_statements extension (the server preloading it).

#include "bench_timing.h"
#include "admin/batch_insert.h"
#include "admin/demo_data.h"
#include "board/order_board_window.h"
#include "core/database.h"
#include "core/grid_model.h"
#include "core/staff_login.h"
#include "core/station.h"
#include "core/text.h"
#include "goods/goods_fix_sale_buy_window.h"
#include "goods/goods_window.h"
#include "partners/company_sale_window.h"
#include "partners/member_window.h"
#include "partners/partner_ledger_window.h"
#include "reports/receivable_window.h"
#include "reports/sale_buy_window.h"
#include "reports/settlement_window.h"
#include "support/order_fixtures.h"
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
    DemoHistory history;
    int partners = 1500;
    int goods = 20000;
};

QString ymd(const QDate& d)
{
    return d.toString(QStringLiteral("yyyyMMdd"));
}

using velmora::bench::medianMs;

struct Figure
{
    QString window;
    double ms = 0;
    double serverMs = -1; // the server's own time for the statements, when it says
    int rows = 0;
};

// The server's total statement time so far in this database, or -1 when it does not say.
double serverTotalMs(Database& db)
{
    if (!usingPostgres())
        return -1;
    try {
        bool ok = false;
        const double v = db.QueryValue(QStringLiteral(R"(SELECT COALESCE(SUM(total_exec_time), 0)
                                                         FROM public.pg_stat_statements WHERE query NOT LIKE '%pg_stat_statements%' AND dbid =
                                                         (SELECT oid FROM pg_database WHERE datname = current_database()))"),
                                       {})
                             .toDouble(&ok);
        return ok ? v : -1;
    } catch (const DbError&) {
        return -1;
    }
}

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
        const double before = serverTotalMs(station.db);
        const double ms = medianMs(runs, [&] { rows = open(); });
        const double after = serverTotalMs(station.db);
        out.push_back(
            {QString::fromUtf8(what), ms, before < 0 || after < 0 ? -1 : (after - before) / runs, rows});
    };
    add("로그인",
        [&] { return LoginStaff(station, QStringLiteral("123456")) == LoginOutcome::LoggedIn ? 1 : 0; });
    add("주문 현황판 (today's open orders)", [&] {
        OrderBoard w(station);
        w.resize(1400, 800);
        w.FormClear(QStringLiteral("1"));
        return w.masterModel(1).dataRowCount();
    });
    add("상품 관리 (goods list)", [&] {
        Tgoodsf w(station);
        w.FormShow();
        return w.goodsModel().dataRowCount();
    });
    add("거래처 관리 (partner list)", [&] {
        RecordingBoard board;
        Tmemberf w(station, board);
        w.FormShow();
        return w.memberModel().dataRowCount();
    });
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
            size.history.years = v;
        else if (args[i] == u"--days")
            size.history.days = v;
        else if (args[i] == u"--orders-per-day")
            size.history.ordersPerDay = v;
        else if (args[i] == u"--lines")
            size.history.lines = v;
        else if (args[i] == u"--partners")
            size.partners = v;
        else if (args[i] == u"--goods")
            size.goods = v;
        else if (args[i] == u"--hold")
            hold = v;
    }
    std::printf("driver %s; big centre: %d year(s) (%d days), %d orders a day of %d lines, %d partners, "
                "%d goods\n",
                usingPostgres() ? "QPSQL" : "QSQLITE", size.history.years, size.history.days,
                size.history.ordersPerDay, size.history.lines, size.partners, size.goods);
    ScriptedDialogs dialogs;

    TestDatabase demoDb;
    loadDemoData(demoDb.db(), DemoSize{});
    const QDate today = demoDb.db().serverNow().date();
    Station demoStation(demoDb.db(), dialogs);
    // Five runs first: from the sixth on PostgreSQL may run a kept statement on its generic
    // plan, and that is the plan a user meets.
    measure(demoStation, today, 5);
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
    const DemoHistoryResult h = loadDemoHistory(big, size.history, [](qsizetype done, qsizetype total) {
        if (done % 10 == 0 || done == total)
            std::fprintf(stderr, "history: %lld of %lld days\r", qint64(done), qint64(total));
    });
    std::fprintf(stderr, "\n");
    if (usingPostgres())
        for (const char* table : {"sale_master", "sale_detail", "sale_settlement", "buy_master", "buy_detail",
                                  "buy_settlement", "member", "sale_statement_tmp"})
            big.ExecCommand(QStringLiteral(R"(ANALYZE "%1")").arg(QLatin1String(table)));
    std::printf("filled in %.1f s: %lld orders, %lld lines, %lld ledger rows, %lld purchases of history; "
                "tables now: sale_master %lld, sale_detail %lld, sale_settlement %lld, buy_master %lld\n",
                double(fill.elapsed()) / 1000.0, h.orders, h.lines, h.ledgerRows, h.purchases,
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
    measure(bigStation, today, 5);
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
    std::printf("\n%s %10s %10s %7s %9s %9s %12s %12s\n", padded(QStringLiteral("window"), 44).constData(),
                "demo ms", "big ms", "ratio", "demo rows", "big rows", "demo srv ms", "big srv ms");
    const auto server = [](double ms) { return ms < 0 ? QByteArray("-") : QByteArray::number(ms, 'f', 1); };
    for (size_t i = 0; i < demo.size(); ++i)
        std::printf("%s %10.1f %10.1f %7.2f %9d %9d %12s %12s\n", padded(demo[i].window, 44).constData(),
                    demo[i].ms, years[i].ms, years[i].ms / std::max(0.01, demo[i].ms), demo[i].rows,
                    years[i].rows, server(demo[i].serverMs).constData(),
                    server(years[i].serverMs).constData());
    return 0;
}
