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

// trunc(p × (10000 + rateHundredths) / 10000); nullopt when it leaves the 64-bit range.
std::optional<qint64> MarkedUpPrice(qint64 purchasePrice, qint64 rateHundredths);

struct PriceEditResult
{
    bool ok = false;
    QString text; // why nothing was changed
    int goods = 0;
};

// `progress(done, steps)` is called before each statement and at the end. Throws DbError;
// nothing stays on failure.
PriceEditResult BulkPriceEdit(Database& db, const PriceRates& rates,
                              const std::function<void(int, int)>& progress = {});

} // namespace velmora
