#pragma once
// One goods item as the record window edits it: loading, saving (new or edited) and
// deleting, with the checks that guard the shared rows.
//
// Stock is a shared balance: deliveries and returns change it while a record window is
// open, so an edited record changes it only by the difference the staff typed, in the
// same statement that locks the row. Barcodes identify goods on the PDAs, so no barcode
// may belong to two goods items, in any of the three barcode columns.

#include "core/database.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace velmora {

// Name of the lock that serialises every writer of goods barcodes (this window, imports).
inline const QString GoodsBarcodeLock = QStringLiteral("goods.barcode");
// Every text field of the record holds at most this many bytes of code page 949.
constexpr int GoodsTextBytes = 20;

struct GoodsRecord
{
    qint64 goodsSrl = 0; // 0: a new item
    qint64 menuSrl = 0, menuItemSrl = 0;
    QString goodsName;
    qint64 makerSrl = 0, memberSrl = 0;
    QString standardSize, unit;
    QString eaBarcode, ballBarcode, boxBarcode;
    qint64 ballInEa = 0, boxInEa = 0;
    qint64 systemStock = 0; // pieces
    qint64 purchasePrice = 0, standardPrice = 0, consumerPrice = 0;
    QString saleStop = QStringLiteral("Y"), vatType = QStringLiteral("Y");
    QString deliveryUnit = QStringLiteral("ea");
    qint64 deliveryEa = 1;
    qint64 rackCol = 0, rackRow = 0;
    bool typeNew = false, typeEvent = false;
    // company_price1..10 (levels 71..80) and consumer_price8..10; nullopt = no grid row
    // for it, so the stored price is left alone.
    std::array<std::optional<qint64>, 10> companyPrices{};
    std::array<std::optional<qint64>, 3> onlinePrices{};
    // Labels of stored texts that are no number within 64 bits; they load as 0.
    QStringList unreadable;
};

// The goods row and its prices; nullopt when the item does not exist. Every price of a
// missing goods_price row reads as 0.
std::optional<GoodsRecord> LoadGoods(Database& db, qint64 goodsSrl);

// The record window's split of a stock: cases only when the case size is above 0 and
// below the stock, then inner packs likewise below the rest, the rest in pieces.
struct StockSplit
{
    qint64 cases = 0, packs = 0, pieces = 0;
    friend bool operator==(const StockSplit&, const StockSplit&) = default;
};
StockSplit SplitStock(qint64 stock, qint64 boxInEa, qint64 ballInEa);
// cases × box + packs × ball + pieces; nullopt when it leaves the 64-bit range.
std::optional<qint64> StockPieces(const StockSplit& s, qint64 boxInEa, qint64 ballInEa);

struct GoodsSaveResult
{
    bool ok = false;
    qint64 goodsSrl = 0;
    // When refused: the message (caption, text) and the field to focus ("name",
    // "eabarcode", "ballbarcode", "boxbarcode", "stock"; empty for none).
    QString caption, text, field;
    bool gone = false; // the item was deleted meanwhile
};

// Validates and saves in one transaction. A new item (goodsSrl 0) gets the next number,
// the server's date and `record.systemStock`; it takes the typed level prices when any is
// above 0, else the standard price for all ten, and the typed online prices when any is
// above 0, else the suggested retail price. An existing item gets every field but the
// stock, which moves by `stockDelta` (nullopt: the stock fields were not edited); a
// missing goods_price row is inserted. Throws DbError; nothing stays on failure.
GoodsSaveResult SaveGoods(Database& db, const GoodsRecord& record,
                          std::optional<qint64> stockDelta = std::nullopt);

// Deletes the item and its prices and writes the audit row, in one transaction.
// False when there was no such item. Throws DbError.
bool DeleteGoods(Database& db, qint64 goodsSrl, qint64 staffSrl, const QString& staffName);

} // namespace velmora
