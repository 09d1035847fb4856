/*
 * Describes the goods kind, which fills two tables from one row, and checks goods rows against the
 * stored categories, makers, suppliers and barcodes. checkGoods() loads those tables into sets and
 * maps once, so that the loop over the rows needs no query per row. New rows without errors then
 * get their defaults, and Importer::store() writes goods first and goods_price after it.
 */
#include "admin/csv_import_parts.h"

#include <QHash>
#include <QSqlQuery>
#include <algorithm>

namespace velmora::csvimport {

// The order of the tables matters: kFirst and kSecond in the columns' masks refer to the first and
// second name here. goods_srl goes to both, as the link between an item and its prices.
Kind goodsKind()
{
    Kind k;
    k.id = ImportKind::Goods;
    k.name = QStringLiteral("goods");
    k.tables = {QStringLiteral("goods"), QStringLiteral("goods_price")};
    k.key = QStringLiteral("goods_srl");
    k.columns = {
        integer("goods_srl", 1, kKey).in(kBoth),
        integer("menu_srl", 1, kKey).req(),
        integer("menu_item_srl", 1, kKey).req(),
        text("goods_name").req(),
        integer("maker_srl", 0, kKey),
        integer("member_srl", 0, kKey),
        text("standard_size"),
        text("unit"),
        text("ea_barcode").req(),
        text("ball_barcode"),
        integer("ball_in_ea", 0, 999'999'999),
        text("box_barcode"),
        integer("box_in_ea", 0, 999'999'999),
        integer("system_stock", -kMoney, kMoney),
        typed("regdate", Type::Date),
        money("standard_price"),
        money("consumer_price"),
        money("purchase_price"),
        yesNo("sale_stop"),
        yesNo("vat_type"),
        choice("delivery_unit", {QStringLiteral("box"), QStringLiteral("ball"), QStringLiteral("ea")}),
        integer("delivery_ea", 0, 999'999'999),
        typed("rack_col", Type::IntText),
        typed("rack_row", Type::IntText),
        flag("type_new"),
        flag("type_event"),
        money("last_purchase_price"),
        typed("last_purchase_date", Type::Date)};
    for (int n = 1; n <= 10; ++n)
        k.columns.append(money(qPrintable(QStringLiteral("company_price%1").arg(n))).in(kSecond));
    // The price columns for 8 to 10 go to goods_price; the plain consumer_price above is a
    // separate column.
    for (int n = 8; n <= 10; ++n)
        k.columns.append(money(qPrintable(QStringLiteral("consumer_price%1").arg(n))).in(kSecond));
    return k;
}

// Runs under the barcode lock that run() takes first, so the barcodes read here cannot be changed
// by another holder of that lock before the commit.
void Importer::checkGoods()
{
    checkKeys(m_db.NextSerial(QStringLiteral("goods"), QStringLiteral("goods_srl")),
              keySet(QStringLiteral("goods"), QStringLiteral("goods_srl")));
    const QSet<qint64> menus = keySet(QStringLiteral("menu"), QStringLiteral("menu_srl"));
    QHash<qint64, qint64> items; // menu_item_srl -> menu_srl
    {
        QSqlQuery q = m_db.select(QStringLiteral(R"(SELECT menu_item_srl, menu_srl FROM "menu_item")"));
        while (q.next())
            items.insert(q.value(0).toLongLong(), q.value(1).toLongLong());
    }
    const QSet<qint64> makers = keySet(QStringLiteral("maker"), QStringLiteral("maker_srl"));
    // Members outside this filter are refused as suppliers, even if their number exists.
    const QSet<qint64> suppliers = keySet(QStringLiteral("member"), QStringLiteral("member_srl"),
                                          QStringLiteral("WHERE user_type = 1 AND user_level <> 255"));
    // Every barcode of the stored goods, whichever of the three columns holds it.
    QHash<QString, qint64> stored;
    {
        QSqlQuery q = m_db.select(
            QStringLiteral(R"(SELECT goods_srl, ea_barcode, ball_barcode, box_barcode FROM "goods")"));
        while (q.next())
            for (int i = 1; i <= 3; ++i) {
                // Trimmed and without blanks, because many items may lack a ball or box barcode
                // and those must not clash with each other.
                const QString b = q.value(i).toString().trimmed();
                if (!b.isEmpty())
                    stored.insert(b, q.value(0).toLongLong());
            }
    }
    const int menu = col("menu_srl"), item = col("menu_item_srl"), maker = col("maker_srl"),
              supplier = col("member_srl");
    const int barcodes[] = {col("ea_barcode"), col("ball_barcode"), col("box_barcode")};
    // Filled row by row, so of two rows with the same barcode the later one gets the error, naming
    // the earlier line.
    QHash<QString, qint64> inFile; // barcode -> line
    std::vector<int> levelPrices, onlinePrices;
    for (int n = 1; n <= 10; ++n)
        levelPrices.push_back(m_kind.index(QStringLiteral("company_price%1").arg(n)));
    for (int n = 8; n <= 10; ++n)
        onlinePrices.push_back(m_kind.index(QStringLiteral("consumer_price%1").arg(n)));
    const int regdate = col("regdate"), standard = col("standard_price"), purchase = col("purchase_price"),
              consumer = col("consumer_price"), saleStop = col("sale_stop"), vat = col("vat_type"),
              unit = col("delivery_unit"), unitCount = col("delivery_ea"), rackCol = col("rack_col"),
              rackRow = col("rack_row");
    for (Row& r : m_rows) {
        requireForNew(r);
        // An update may leave both out, but not one: a new subcategory with the old category could
        // break the pair.
        if (has(r, menu) != has(r, item))
            r.errors << QStringLiteral("menu_srl과 menu_item_srl은 함께 주어야 합니다");
        else if (has(r, item)) {
            // Reports the first thing wrong with the pair. If subcategory 7 belongs to category 2
            // and the row says 3, both exist but the row is refused.
            const auto it = items.constFind(num(r, item));
            if (!menus.contains(num(r, menu)))
                r.errors << QStringLiteral("menu_srl %1: 없는 대분류입니다").arg(num(r, menu));
            else if (it == items.cend())
                r.errors << QStringLiteral("menu_item_srl %1: 없는 소분류입니다").arg(num(r, item));
            else if (*it != num(r, menu))
                r.errors << QStringLiteral("menu_item_srl %1은(는) 대분류 %2의 소분류가 아닙니다")
                                .arg(num(r, item))
                                .arg(num(r, menu));
        }
        // 0 stands for no maker, and a cell not given reads as 0 as well; the supplier below works
        // the same way.
        if (num(r, maker) != 0 && !makers.contains(num(r, maker)))
            r.errors << QStringLiteral("maker_srl %1: 없는 제조사입니다").arg(num(r, maker));
        if (num(r, supplier) != 0 && !suppliers.contains(num(r, supplier)))
            r.errors << QStringLiteral("member_srl %1: 없는 입고처입니다").arg(num(r, supplier));
        QSet<QString> own;
        for (int b : barcodes) {
            const QString code = str(r, b);
            if (code.isEmpty())
                continue;
            // A repeat inside the row is reported once and skipped, so it isn't also reported as a
            // clash with another line.
            if (own.contains(code)) {
                r.errors << QStringLiteral("바코드 %1이(가) 이 행에 두 번 있습니다").arg(code);
                continue;
            }
            own.insert(code);
            // An item may keep its own code: if item 12 holds it, an update of 12 passes and a row
            // for 13 is refused. The map shows the table as it was before the import, so moving a
            // code from one item to another within one file is refused too.
            if (const auto it = stored.constFind(code); it != stored.cend() && !(r.exists && *it == r.key))
                r.errors << QStringLiteral("바코드 %1은(는) 이미 품목 %2의 바코드입니다").arg(code).arg(*it);
            else if (const auto at = inFile.constFind(code); at != inFile.cend())
                r.errors << QStringLiteral("바코드 %1이(가) %2행에도 있습니다").arg(code).arg(*at);
            else
                inFile.insert(code, r.line);
        }
        // Stored items keep what the file leaves out, so defaults would overwrite their data; a
        // row with errors will not be stored.
        if (r.exists || !r.errors.isEmpty())
            continue;
        // What the goods window stores for what it was not given.
        setDefault(r, regdate, m_now.date);
        // Must come before the level prices, which fall back on the standard price. With
        // purchase_price 800 and no other price, standard_price becomes 800 and so do
        // company_price1 to company_price10.
        setDefault(r, standard, num(r, purchase));
        setDefault(r, saleStop, QStringLiteral("Y"));
        setDefault(r, vat, QStringLiteral("Y"));
        setDefault(r, unit, QStringLiteral("ea"));
        setDefault(r, unitCount, qint64(1));
        setDefault(r, rackCol, QStringLiteral("0"));
        setDefault(r, rackRow, QStringLiteral("0"));
        // Decided before any price is filled in, as the defaults themselves would otherwise count
        // as given.
        const bool anyLevelPrice =
            std::any_of(levelPrices.begin(), levelPrices.end(), [&](int c) { return num(r, c) > 0; });
        const bool anyOnlinePrice =
            std::any_of(onlinePrices.begin(), onlinePrices.end(), [&](int c) { return num(r, c) > 0; });
        // One price above 0 means the file sets the levels itself: with just company_price1 at
        // 900, levels 2 to 10 become 0 instead of the standard price.
        for (int c : levelPrices)
            setDefault(r, c, anyLevelPrice ? qint64(0) : num(r, standard));
        // The same rule with the consumer price: at 1000 and none of the three given,
        // consumer_price8 to consumer_price10 become 1000.
        for (int c : onlinePrices)
            setDefault(r, c, anyOnlinePrice ? qint64(0) : num(r, consumer));
    }
}

} // namespace velmora::csvimport
