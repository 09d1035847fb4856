// Loads the demo data set at benchmark size (50,000 goods, 5,000 partners by default;
// `bench_demo_load GOODS PARTNERS` for others) into a fresh test database (SQLite file, or
// a PostgreSQL schema with VELMORA_TEST_DRIVER=QPSQL) and prints how long it took.

#include "admin/demo_data.h"
#include "support/test_db.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

using namespace velmora;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    DemoSize size{50000, 5000};
    const QStringList args = app.arguments();
    if (args.size() > 1)
        size.goods = args[1].toInt();
    if (args.size() > 2)
        size.partners = args[2].toInt();

    test::TestDatabase t;
    QElapsedTimer timer;
    timer.start();
    const DemoResult r = loadDemoData(t.db(), size);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (!r.refused.isEmpty()) {
        std::fprintf(stderr, "refused: %s\n", qPrintable(r.refused));
        return 1;
    }
    const qint64 rows =
        qint64(r.goods) * 2 + r.customers + r.suppliers + r.saleSettlements + r.buySettlements;
    std::printf("demo load on %s: %d goods, %d partners (%d suppliers), %d open + %d delivered orders, "
                "%d purchases in %.2f s (%.0f rows/s of goods, prices, partners and ledgers)\n",
                test::usingPostgres() ? "PostgreSQL" : "SQLite", r.goods, r.customers + r.suppliers,
                r.suppliers, r.openOrders, r.deliveredOrders, r.purchases, seconds, double(rows) / seconds);
    return 0;
}
