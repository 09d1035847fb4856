// Imports 50,000 goods (with their level prices) and 5,000 partners from CSV files into a
// fresh test database (SQLite file, or a PostgreSQL schema with VELMORA_TEST_DRIVER=QPSQL;
// `bench_import GOODS PARTNERS` for other sizes) and prints how long each file took, then
// how long an --update of every goods row's prices takes.

#include "admin/admin_tasks.h"
#include "admin/csv_import.h"
#include "support/test_db.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

using namespace velmora;

namespace {

// Generates each CSV in memory before timing starts, so the clock covers only importCsv and not
// the building of the text. main first stores the levels, categories and subcategories that the
// goods refer to, then passes goods, partners and the price update to timed in that order. The
// update comes last because its rows name goods that the first import must have created. A refused
// file prints its first problem and ends the program with code 1, so later figures are not taken
// on a half-filled database.
double timed(Database& db, ImportKind kind, const QByteArray& file, bool update, const char* what,
             qint64 rows)
{
    ImportOptions o;
    o.update = update;
    QElapsedTimer timer;
    timer.start();
    const ImportResult r = importCsv(db, kind, file, o);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (!r.stored) {
        std::fprintf(stderr, "%s refused: line %lld %s\n", what, r.problems.value(0).line,
                     qPrintable(r.problems.value(0).reason));
        std::exit(1);
    }
    // The rate uses the row count given by the caller, not one reported by the import, so the
    // caller must pass the number of data rows in the file.
    std::printf("  %-28s %7lld rows  %7.2f s  %8.0f rows/s  (%.1f MB file)\n", what, rows, seconds,
                double(rows) / seconds, double(file.size()) / 1e6);
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Text that is not a number converts to 0, which leaves a file with just its header row.
    const qint64 goods = args.size() > 1 ? args[1].toLongLong() : 50000;
    const qint64 partners = args.size() > 2 ? args[2].toLongLong() : 5000;

    test::TestDatabase t;
    Database& db = t.db();
    createStandardLevels(db);
    QByteArray categories = "menu_srl,title\n", items = "menu_item_srl,menu_srl,name\n";
    for (int m = 1; m <= 20; ++m) {
        categories += QByteArray::number(m) + ",대분류" + QByteArray::number(m) + '\n';
        // A subcategory's number is its category times 100 plus its place: the fourth of category
        // 3 is 304. Goods rows compute the same number below.
        for (int i = 1; i <= 10; ++i)
            items += QByteArray::number(m * 100 + i) + ',' + QByteArray::number(m) + ",소분류" +
                     QByteArray::number(i) + '\n';
    }
    importCsv(db, ImportKind::Categories, categories);
    importCsv(db, ImportKind::Subcategories, items);

    QByteArray goodsFile =
        "menu_srl,menu_item_srl,goods_name,standard_size,unit,ea_barcode,box_barcode,box_in_ea,"
        "system_stock,purchase_price,consumer_price,company_price1,company_price2,company_price3,"
        "company_price4,company_price5,company_price6,company_price7,company_price8,"
        "company_price9,company_price10\n";
    // Names goods by number, 1 upwards, while goodsFile has no number column: the update relies on
    // the fresh database numbering goods in row order.
    QByteArray priceFile = "goods_srl,company_price1,company_price10\n";
    for (qint64 g = 1; g <= goods; ++g) {
        // Stays within the 20 categories and 10 subcategories made above. Goods 47 gets category
        // 8, subcategory 808 and price 547.
        const qint64 m = 1 + g % 20, item = m * 100 + 1 + g % 10, price = 500 + g % 4000;
        // The name is quoted because it contains a comma, which would otherwise shift the columns
        // after it.
        QByteArray line = QByteArray::number(m) + ',' + QByteArray::number(item) + ",\"품목 " +
                          QByteArray::number(g) + ", 대용량\",120g,봉,88" +
                          QByteArray::number(10000000000 + g) + ",18" + QByteArray::number(10000000000 + g) +
                          ",24," + QByteArray::number(g % 500) + ',' + QByteArray::number(price) + ',' +
                          QByteArray::number(price * 2);
        // Falls by 5 per level, from price + 95 to price + 50; for a price of 547 that is 642 down
        // to 597.
        for (int n = 1; n <= 10; ++n)
            line += ',' + QByteArray::number(price + 100 - n * 5);
        goodsFile += line + '\n';
        // Both values differ from the imported ones (price + 95 and price + 50), so the update
        // changes every row.
        priceFile += QByteArray::number(g) + ',' + QByteArray::number(price + 200) + ',' +
                     QByteArray::number(price + 150) + '\n';
    }
    QByteArray partnerFile =
        "user_id,user_password,user_name,user_tel,user_company,user_sido,user_gugun,user_dong,"
        "user_type,user_level,total_tab\n";
    for (qint64 p = 1; p <= partners; ++p)
        partnerFile += "shop" + QByteArray::number(p) + ",pw-" + QByteArray::number(p * 7919) + ",대표" +
                       QByteArray::number(p) + ",031" + QByteArray::number(1000000 + p) + ",상회" +
                       QByteArray::number(p) + ",경기,수원시,매탄동," + (p % 10 == 0 ? "1,111," : "2,75,") +
                       QByteArray::number(p * 1000) + '\n';

    std::printf("import on %s:\n", test::usingPostgres() ? "PostgreSQL" : "SQLite");
    timed(db, ImportKind::Goods, goodsFile, false, "goods + goods_price", goods);
    timed(db, ImportKind::Partners, partnerFile, false, "partners (passwords hashed)", partners);
    timed(db, ImportKind::Goods, priceFile, true, "goods prices --update", goods);
    return 0;
}
