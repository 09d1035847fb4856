#include "orders/price_rule.h"

#include "core/text.h"

#include <QSet>
#include <cfenv>
#include <cfloat>
#include <cmath>

namespace velmora {

// Prices agreed with the partners were computed in 80-bit extended precision; a double
// gives other results for some of them (9 % of 650: 591 here, 592 in double).
static_assert(LDBL_MANT_DIG == 64, "the discount rounding needs long double with a 64-bit significand");

namespace {

// Keys go in IN lists of 16 or 128 placeholders (long lists cost more to bind than to
// run); beyond kMaxChunks lists one pass over all priced goods is cheaper. So a list
// of any length costs at most kMaxChunks statements.
constexpr qsizetype kSmallChunk = 16;
constexpr qsizetype kChunk = 128;
constexpr qsizetype kMaxChunks = 8;

class RoundToNearest
{
public:
    RoundToNearest() : m_saved(std::fegetround()) { std::fesetround(FE_TONEAREST); }
    ~RoundToNearest() { std::fesetround(m_saved); }
    RoundToNearest(const RoundToNearest&) = delete;
    RoundToNearest& operator=(const RoundToNearest&) = delete;

private:
    int m_saved;
};

// 71..80 pick company_price1..10; every other level (also none) company_price10.
int priceColumnOf(const QString& userLevel)
{
    const QString t = IntTextOr(userLevel, QStringLiteral("0"));
    bool ok = false;
    const qint64 level = t.toLongLong(&ok);
    return ok && level >= 71 && level <= 80 ? int(level - 70) : 10;
}

bool usesLastPrice(const PartnerPricing& partner)
{
    return partner.factoryType.trimmed() == u"Y";
}

// The select over goods and their price row with the partner's last price and discount;
// `filter` narrows the goods.
QString pricingSql(const PartnerPricing& partner, const QString& filter)
{
    const QString column = QStringLiteral("company_price%1").arg(priceColumnOf(partner.userLevel));
    const QString lastPrice =
        usesLastPrice(partner)
            ? QStringLiteral("lf.factory_price, CASE WHEN lf.goods_srl IS NULL THEN 0 ELSE 1 END")
            : QStringLiteral("0, 0");
    const QString lastJoin =
        usesLastPrice(partner)
            ? QStringLiteral(
                  R"( LEFT JOIN "last_factory" lf ON lf.member_srl = :vmembersrl AND lf.goods_srl = g.goods_srl)")
            : QString();
    return QStringLiteral(R"(SELECT g.goods_srl, p.%1, %2, d.discount
FROM "goods" g
JOIN "goods_price" p ON p.goods_srl = g.goods_srl%3
LEFT JOIN "menu_item_discount" d ON d.member_srl = :vmembersrl AND d.menu_srl = g.menu_srl AND d.menu_item_srl = g.menu_item_srl
WHERE )")
               .arg(column, lastPrice, lastJoin) +
           filter;
}

struct PricedRow
{
    qint64 price = 0;
    bool discounted = false;
};

// Reads the rows of pricingSql into `out`, for the goods in `wanted` (all when null).
void collectPrices(QSqlQuery& q, const QSet<qint64>* wanted, QHash<qint64, PricedRow>& out)
{
    while (q.next()) {
        const qint64 goods = q.value(0).toLongLong();
        if (wanted && !wanted->contains(goods))
            continue;
        const bool hasLastPrice = q.value(3).toLongLong() == 1;
        const auto known = out.constFind(goods);
        if (hasLastPrice) {
            out.insert(goods, {q.value(2).toLongLong(), false});
            continue;
        }
        // The first discount row above zero counts; rows repeat a goods item only when
        // several discount rows match it.
        const int discount = TextToInt(q.value(4).toString());
        if (known != out.cend() && (known->discounted || discount <= 0))
            continue;
        const qint64 levelPrice = q.value(1).toLongLong();
        out.insert(goods, discount > 0 ? PricedRow{applyDiscount(levelPrice, discount), true}
                                       : PricedRow{levelPrice, false});
    }
}

} // namespace

PartnerPricing partnerPricing(Database& db, qint64 memberSrl)
{
    PartnerPricing r;
    r.memberSrl = memberSrl;
    QSqlQuery q = db.select(
        QStringLiteral(R"(SELECT factory_type, user_level FROM "member" WHERE member_srl = :vmembersrl)"),
        {{"vmembersrl", memberSrl}});
    if (q.next()) {
        r.factoryType = q.value(0).toString();
        r.userLevel = q.value(1).toString();
    }
    return r;
}

qint64 applyDiscount(qint64 price, qint64 discountPercent)
{
    const RoundToNearest mode;
    // volatile keeps each step rounded to the 64-bit significand, as the rule wants
    const volatile long double rate = static_cast<long double>(discountPercent) / 100.0L;
    const volatile long double cut = rate * static_cast<long double>(price);
    const long double rounded = std::nearbyint(static_cast<long double>(cut));
    if (!(std::fabs(rounded) < 9.0e18L))
        throw NumberRangeError("discount out of range");
    return price - static_cast<qint64>(rounded);
}

qint64 PartnerPrice(Database& db, const PartnerPricing& partner, qint64 goodsSrl)
{
    QHash<qint64, PricedRow> rows;
    QSqlQuery q = db.select(pricingSql(partner, QStringLiteral("g.goods_srl = :vgoodssrl")),
                            {{"vmembersrl", partner.memberSrl}, {"vgoodssrl", goodsSrl}});
    collectPrices(q, nullptr, rows);
    return rows.value(goodsSrl).price;
}

QHash<qint64, qint64> PartnerPricesWhere(Database& db, const PartnerPricing& partner,
                                         const QString& goodsCondition, const Params& params)
{
    QHash<qint64, PricedRow> rows;
    Params all = params;
    all.insert(QStringLiteral("vmembersrl"), partner.memberSrl);
    QSqlQuery q = db.select(pricingSql(partner, u'(' + goodsCondition + u')'), all);
    collectPrices(q, nullptr, rows);
    QHash<qint64, qint64> prices;
    prices.reserve(rows.size());
    for (auto it = rows.cbegin(); it != rows.cend(); ++it)
        prices.insert(it.key(), it->price);
    return prices;
}

QHash<qint64, qint64> PartnerPrices(Database& db, const PartnerPricing& partner,
                                    const QList<qint64>& goodsSrls, QSet<qint64>* unpriced)
{
    QHash<qint64, PricedRow> rows;
    const QSet<qint64> wanted(goodsSrls.cbegin(), goodsSrls.cend());
    if (wanted.size() > kMaxChunks * kChunk) {
        QSqlQuery q =
            db.select(pricingSql(partner, QStringLiteral("1 = 1")), {{"vmembersrl", partner.memberSrl}});
        collectPrices(q, &wanted, rows);
    } else {
        const QList<qint64> keys(wanted.cbegin(), wanted.cend());
        for (qsizetype from = 0; from < keys.size(); from += kChunk) {
            const qsizetype n = std::min(kChunk, keys.size() - from);
            // Spare placeholders repeat a key, so only two statement shapes exist.
            const qsizetype size = n <= kSmallChunk ? kSmallChunk : kChunk;
            QStringList names;
            Params params{{"vmembersrl", partner.memberSrl}};
            for (qsizetype i = 0; i < size; ++i) {
                const QString name = QStringLiteral("vg%1").arg(i);
                names << u':' + name;
                params.insert(name, keys[from + std::min(i, n - 1)]);
            }
            QSqlQuery q = db.select(
                pricingSql(partner, QStringLiteral("g.goods_srl IN (") + names.join(u',') + u')'), params);
            collectPrices(q, nullptr, rows);
        }
    }
    QHash<qint64, qint64> prices;
    prices.reserve(wanted.size());
    for (qint64 goods : wanted) {
        const auto row = rows.constFind(goods);
        prices.insert(goods, row == rows.cend() ? 0 : row->price);
        if (unpriced && row == rows.cend())
            unpriced->insert(goods);
    }
    return prices;
}

} // namespace velmora
