#pragma once
// The partner price rule shared by every order source (PDA, ordering app, order entry):
// the last delivered price when the partner's last-price rule is on and one exists,
// else the level price (company_price1..10 for levels 71..80, company_price10 for any
// other level), less the partner's subcategory discount.

#include "core/database.h"

#include <QHash>
#include <QList>
#include <QSet>

namespace velmora {

struct PartnerPricing
{
    qint64 memberSrl = 0;
    QString factoryType; // "Y": last-price rule
    QString userLevel;   // text as stored; empty for an unknown partner
};

// Reads member_srl's factory_type and user_level (empty values for an unknown partner).
PartnerPricing partnerPricing(Database& db, qint64 memberSrl);

// price - round(discount / 100 * price) in 64-bit-significand floating point, halves to even.
qint64 applyDiscount(qint64 price, qint64 discountPercent);

// Unit price of one goods item for the partner (0 without a price row).
qint64 PartnerPrice(Database& db, const PartnerPricing& partner, qint64 goodsSrl);
// Unit prices of many goods items with a fixed number of statements; a goods item without
// a price row (or unknown) prices 0 and, when `unpriced` is given, is added to it.
QHash<qint64, qint64> PartnerPrices(Database& db, const PartnerPricing& partner,
                                    const QList<qint64>& goodsSrls, QSet<qint64>* unpriced = nullptr);
// Unit prices of the goods that `goodsCondition` (on "goods" as g, with its own bound
// `params`) selects, in one statement; goods without a price row are left out (price 0).
QHash<qint64, qint64> PartnerPricesWhere(Database& db, const PartnerPricing& partner,
                                         const QString& goodsCondition, const Params& params = {});

} // namespace velmora
