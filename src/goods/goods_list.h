#pragma once
// The goods list's data: categories, subcategories, customer and online levels, and the
// goods rows of a subcategory or a keyword search, as text cells ready for the grid.

#include "core/database.h"

#include <QList>
#include <QStringList>
#include <optional>
#include <vector>

namespace velmora {

// Columns of the goods list grdgoods.
namespace GoodsListCol {
enum : int {
    GoodsSrl = 0,
    MenuSrl = 1,
    MenuItemSrl = 2,
    TypeNew = 3,
    TypeEvent = 4,
    GoodsName = 5,
    PurchasePrice = 6,
    Price1 = 7, // company_price1 .. company_price10 in 7 .. 16
    Price10 = 16,
    EaBarcode = 17,
    BallInEa = 18,
    BallBarcode = 19,
    BoxInEa = 20,
    BoxBarcode = 21,
    StandardSize = 22,
    Unit = 23,
    Stock = 24,
    Maker = 25,
    EditFlag = 26,
    RackCol = 27,
    RackRow = 28,
    VatType = 29,
    SaleStop = 30,
    Count = 31
};
}

QStringList GoodsListHeaders();
QList<int> GoodsListWidths(); // 0 hides

struct LevelRow
{
    qint64 number = 0;
    QString name;
};
// Customer levels 71 to 80 (user_type 2) and online price kinds 91 to 110 (user_type 0),
// by number.
QList<LevelRow> CompanyLevels(Database& db);
QList<LevelRow> OnlineLevels(Database& db);
// The three online prices are stored for the first three online kinds only.
constexpr int OnlinePriceCount = 3;

struct NamedRow
{
    qint64 srl = 0;
    QString name;
};
// Categories by display order, then number (or then title for the record window's combo).
QList<NamedRow> Menus(Database& db, bool thenByTitle = false);
QList<NamedRow> MenuItems(Database& db, qint64 menuSrl, bool thenByName = false);
// Manufacturers with a number above `above`, by name.
QList<NamedRow> Makers(Database& db, qint64 above = 0);
// Suppliers a goods item is bought from (user_type 1, level 111), by company name.
QList<NamedRow> Suppliers(Database& db);

enum class GoodsSort { Number, Name };

// One subcategory's goods, or the keyword search: product name containing the keyword,
// or a barcode equal to it. New products first, then promotions, then the sort.
std::vector<QStringList> GoodsRows(Database& db, qint64 menuSrl, qint64 menuItemSrl, GoodsSort sort);
std::vector<QStringList> GoodsSearchRows(Database& db, const QString& keyword, GoodsSort sort);
std::optional<QStringList> GoodsRowOf(Database& db, qint64 goodsSrl);

} // namespace velmora
