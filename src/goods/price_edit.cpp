#include "goods/price_edit.h"

#include <QStringList>

namespace velmora {

std::optional<qint64> MarkedUpPrice(qint64 purchasePrice, qint64 rateHundredths)
{
    qint64 factor = 0, product = 0;
    if (__builtin_add_overflow(rateHundredths, qint64(10000), &factor) ||
        __builtin_mul_overflow(purchasePrice, factor, &product))
        return std::nullopt;
    return product / 10000; // C++ and both databases truncate toward zero
}

PriceEditResult BulkPriceEdit(Database& db, const PriceRates& rates,
                              const std::function<void(int, int)>& progress)
{
    const int steps = 3;
    auto step = [&](int done) {
        if (progress)
            progress(done, steps);
    };
    // The column assignments, each with its factor 10000 + rate.
    QStringList sets;
    Params p;
    QList<qint64> factors;
    auto add = [&](const QString& column, const QString& name, qint64 rate) {
        qint64 factor = 0;
        if (__builtin_add_overflow(rate, qint64(10000), &factor))
            factor = std::numeric_limits<qint64>::max(); // refused below
        sets << QStringLiteral("%1 = (g.purchase_price * :%2) / 10000").arg(column, name);
        p.insert(name, factor);
        factors << factor;
    };
    for (int n = 1; n <= 10; ++n)
        if (rates.company.contains(70 + n))
            add(QStringLiteral("company_price%1").arg(n), QStringLiteral("vc%1").arg(n),
                rates.company.value(70 + n));
    for (int i = 0; i < std::min<int>(3, rates.online.size()); ++i)
        add(QStringLiteral("consumer_price%1").arg(i + 8), QStringLiteral("vo%1").arg(i), rates.online.at(i));

    db.EnsureConnected();
    Transaction tx(db);
    step(0);
    PriceEditResult result;
    // Every product must fit in 64 bits, or SQLite would turn it into a floating value.
    const QString lo =
        db.QueryValue(QStringLiteral(R"(SELECT MIN(purchase_price) FROM "goods")"), {}, QStringLiteral("0"));
    const QString hi =
        db.QueryValue(QStringLiteral(R"(SELECT MAX(purchase_price) FROM "goods")"), {}, QStringLiteral("0"));
    for (qint64 f : factors)
        for (qint64 price : {lo.toLongLong(), hi.toLongLong()}) {
            qint64 unused = 0;
            if (__builtin_mul_overflow(price, f, &unused)) {
                result.text = QStringLiteral("입고가나 할증율이 너무 커서 출고가를 계산할 수 없습니다.");
                return result;
            }
        }
    step(1);
    // Rows already right are left untouched: every rewritten goods row costs an entry in
    // each of its indexes.
    db.ExecCommand(QStringLiteral(R"(UPDATE "goods" SET standard_price = purchase_price
                                     WHERE standard_price <> purchase_price)"));
    result.goods = db.QueryValue(QStringLiteral(R"(SELECT COUNT(*) FROM "goods")"), {}).toInt();
    step(2);
    if (!sets.isEmpty())
        db.ExecCommand(QStringLiteral(R"(UPDATE "goods_price" SET %1 FROM "goods" g
                                         WHERE g.goods_srl = "goods_price".goods_srl)")
                           .arg(sets.join(QStringLiteral(", "))),
                       p);
    tx.commit();
    step(3);
    result.ok = true;
    return result;
}

} // namespace velmora
