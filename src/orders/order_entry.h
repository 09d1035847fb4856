#pragma once
// What the order entry window reads: categories, goods with the partner's prices, the
// partner, the partner's open order and its lines.

#include "core/database.h"
#include "orders/order_save.h"
#include "orders/price_rule.h"

#include <QStringList>
#include <optional>
#include <vector>

namespace velmora {

// Columns of grdgoods.
namespace GoodsCol {
enum : int {
    Check = 0,
    GoodsSrl = 1,
    GoodsName = 2,
    StandardSize = 3,
    Maker = 4,
    Price = 5,
    BallInEa = 6,
    BoxInEa = 7,
    EaBarcode = 8,
    Unit = 9,
    DeliveryUnit = 10,
    DeliveryEa = 11,
    Count = 12
};
}

// Columns of grdsale.
namespace SaleCol {
enum : int {
    GoodsSrl = 0,
    GoodsName = 1,
    StandardSize = 2,
    Price = 3,
    Cases = 4,
    Packs = 5,
    Pieces = 6,
    EntryNo = 7,
    BallInEa = 8,
    BoxInEa = 9,
    EaBarcode = 10,
    Unit = 11,
    Loaded = 12, // "0" added in the window, "1" loaded from the stored order
    DeliveryUnit = 13,
    DeliveryEa = 14,
    StandardPrice = 15,
    Count = 16
};
}

QStringList GoodsHeaders();
QList<int> GoodsWidths();
QStringList SaleHeaders();
QList<int> SaleWidths();

// [menu_srl, title] ordered by orderlist, menu_srl.
std::vector<QStringList> MenuRows(Database& db);
// [menu_srl, menu_item_srl, name] of one category.
std::vector<QStringList> MenuItemRows(Database& db, qint64 menuSrl);

enum class GoodsQueryMode { Subcategory, Keyword };

// Goods of a subcategory, or whose name begins with the keyword or one of whose barcodes
// equals it; ordered by goods_srl; priced for `partner` (nullptr: price "0"). Two
// statements whatever the number of goods.
std::vector<QStringList> GoodsRows(Database& db, const PartnerPricing* partner, GoodsQueryMode mode,
                                   qint64 menuSrl, qint64 menuItemSrl, const QString& keyword = {});

struct EntryPartner
{
    qint64 memberSrl = 0;
    QString company, factoryType, userLevel, discountCheck, levelName, managerName;
    qint64 totalTab = 0;
};
// A customer (user_type 2); nullopt when there is none.
std::optional<EntryPartner> EntryPartnerRead(Database& db, qint64 memberSrl);

struct OpenOrderRef
{
    QString regdate, regtime;
    qint64 saleNo = 0;
    qint64 saleType = 0;
    qint64 deliveryState = 0;
};
// The partner's first open order (state below 2) of the kind; with an order code
// (regdate followed by the number) only that order.
std::optional<OpenOrderRef> FindOpenOrder(Database& db, qint64 memberSrl, qint64 saleType,
                                          const QString& orderCode = {});

// The stored lines of an open order, and what they were when read: the snapshot's lines
// are the very rows the window's lines come from.
struct LoadedOrder
{
    QList<SaleLine> lines; // in detail_no order
    OrderSnapshot snapshot;
};
LoadedOrder LoadSaleOrder(Database& db, const QString& regdate, qint64 saleNo);

// regdate followed by the number padded to 5 digits.
QString OrderCodeText(const QString& regdate, qint64 saleNo);
// Splits an order code into its date (8 characters) and number.
QString OrderCodeDate(const QString& code);
qint64 OrderCodeNumber(const QString& code);

} // namespace velmora
