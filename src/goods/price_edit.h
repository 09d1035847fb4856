#pragma once
// The bulk price edit: every goods item's standard price becomes its purchase price, and
// each level price the purchase price raised by that level's rate, truncated:
// trunc(P × r / 100 + P), computed exactly in integers with r in hundredths of a percent.
// A few set-based statements in one transaction, whatever the number of goods.

#include "core/database.h"

#include <QMap>
#include <QString>
#include <functional>

namespace velmora {

struct PriceRates
{
    // Customer level (71..80) -> rate in hundredths of a percent. A level that is not
    // in the map keeps its stored prices.
    QMap<qint64, qint64> company;
    // Rates of the first three online price kinds in number order (consumer_price8..10);
    // kinds beyond the list keep their stored prices.
    QList<qint64> online;
};

// A rate must lower a price by less than all of it and raise it at most elevenfold:
// above -100 % and at most +1000 %.
constexpr qint64 MinRateHundredthsExclusive = -10'000;
constexpr qint64 MaxRateHundredths = 100'000;
inline bool RateAllowed(qint64 hundredths)
{
    return hundredths > MinRateHundredthsExclusive && hundredths <= MaxRateHundredths;
}

// trunc(p × (10000 + rateHundredths) / 10000); nullopt when it leaves the 64-bit range.
std::optional<qint64> MarkedUpPrice(qint64 purchasePrice, qint64 rateHundredths);

struct PriceEditResult
{
    bool ok = false;
    QString text; // why nothing was changed
    int goods = 0;
};

// The number of goods items an edit changes (all of them: every standard price is set).
int PriceEditGoodsCount(Database& db);

// `progress(done, steps)` is called before each statement and at the end. Keeps every
// price it overwrites, replacing what an earlier edit kept, so this edit can be undone.
// Refuses a rate outside RateAllowed. Throws DbError; nothing stays on failure.
PriceEditResult BulkPriceEdit(Database& db, const PriceRates& rates,
                              const std::function<void(int, int)>& progress = {});

// True when the last edit can still be undone.
bool HasPriceEditUndo(Database& db);

struct PriceUndoResult
{
    bool ok = false;
    int goods = 0; // goods items of the undone edit
    int kept = 0;  // of them, items with a price changed since by someone else, left as it is now
};

// Gives every price of the last edit back its value from before, in one transaction,
// where it still holds what the edit set; a price changed since (by the goods record,
// a device, another PC) stays as it is. Forgets the edit. Not ok when there is none.
// Throws DbError; nothing stays on failure.
PriceUndoResult UndoLastPriceEdit(Database& db);

} // namespace velmora
