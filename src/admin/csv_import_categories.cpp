/*
 * Describes the three simple kinds, categories, subcategories and makers, and checks their rows.
 * Each has one table and one key, so the check methods settle keys through checkKeys() first, then
 * go through the rows for missing values and the rules of their own table, and leave the writing
 * to Importer::store().
 */
#include "admin/csv_import_parts.h"

namespace velmora::csvimport {

Kind categoriesKind()
{
    Kind k;
    k.id = ImportKind::Categories;
    k.name = QStringLiteral("categories");
    k.tables = {QStringLiteral("menu")};
    k.key = QStringLiteral("menu_srl");
    k.columns = {integer("menu_srl", 1, kKey), text("title").req(), integer("orderlist", 0, 999999)};
    return k;
}

Kind subcategoriesKind()
{
    Kind k;
    k.id = ImportKind::Subcategories;
    k.name = QStringLiteral("subcategories");
    k.tables = {QStringLiteral("menu_item")};
    k.key = QStringLiteral("menu_item_srl");
    k.columns = {integer("menu_item_srl", 1, kKey), integer("menu_srl", 1, kKey).req(), text("name").req(),
                 integer("orderlist", 0, 999999)};
    return k;
}

Kind makersKind()
{
    Kind k;
    k.id = ImportKind::Makers;
    k.name = QStringLiteral("makers");
    k.tables = {QStringLiteral("maker")};
    k.key = QStringLiteral("maker_srl");
    k.columns = {integer("maker_srl", 1, kKey), text("name").req()};
    return k;
}

void Importer::checkCategories()
{
    checkKeys(m_db.NextSerial(QStringLiteral("menu"), QStringLiteral("menu_srl")),
              keySet(QStringLiteral("menu"), QStringLiteral("menu_srl")));
    // The order column is optional, and a missing value reads as 0 below, so leaving it out and
    // giving 0 both end as 255.
    const int order = col("orderlist");
    for (Row& r : m_rows) {
        requireForNew(r);
        // As the category window stores it: an order of 0 sorts last.
        if (!r.exists && num(r, order) == 0)
            r.v[size_t(order)] = qint64(255);
    }
}

void Importer::checkSubcategories()
{
    checkKeys(m_db.NextSerial(QStringLiteral("menu_item"), QStringLiteral("menu_item_srl")),
              keySet(QStringLiteral("menu_item"), QStringLiteral("menu_item_srl")));
    // Read from the database, so a category must be imported before the subcategories that name
    // it.
    const QSet<qint64> menus = keySet(QStringLiteral("menu"), QStringLiteral("menu_srl"));
    const int menu = col("menu_srl"), order = col("orderlist");
    for (Row& r : m_rows) {
        requireForNew(r);
        // An update may leave menu_srl out; then the stored category stays and there is nothing to
        // look up.
        if (has(r, menu) && !menus.contains(num(r, menu)))
            r.errors << QStringLiteral("menu_srl %1: 없는 대분류입니다").arg(num(r, menu));
        if (!r.exists && num(r, order) == 0)
            r.v[size_t(order)] = qint64(255);
    }
}

// Raising the first number to 2 keeps automatic numbering off the reserved place: if the next
// serial is 1, the first new maker gets 2.
void Importer::checkMakers()
{
    // Maker 1 is "unclassified", made at the program's first start and hidden from the
    // category window; a real maker stored under 1 would vanish there.
    checkKeys(std::max<qint64>(2, m_db.NextSerial(QStringLiteral("maker"), QStringLiteral("maker_srl"))),
              keySet(QStringLiteral("maker"), QStringLiteral("maker_srl")));
    for (Row& r : m_rows) {
        requireForNew(r);
        // Tests the key checkKeys() settled, so it refuses an update of maker 1 as well as a new
        // row.
        if (r.key == 1)
            r.errors << QStringLiteral("maker_srl 1은 '제조사분류안됨' 자리입니다");
    }
}

} // namespace velmora::csvimport
