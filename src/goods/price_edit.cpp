/*
 * Computes marked-up sale prices in whole numbers and writes them to the goods tables with
 * set-based SQL. An edit checks its rates, takes a lock inside a transaction, stores the old
 * prices in price_edit_undo, runs its updates, then stores the prices it has just set next to the
 * old ones. The undo takes the same lock and uses that pair: a price still equal to the stored new
 * value goes back to the old one. The undo table therefore describes one edit at a time, and its
 * old half must be filled before the price updates and its new half after them.
 */
#include "goods/price_edit.h"

#include <QStringList>

namespace velmora {

std::optional<qint64> MarkedUpPrice(qint64 purchasePrice, qint64 rateHundredths)
{
    // Both steps are overflow-checked, the sum first because the product uses it. For price 1234
    // and rate 1250 (12.5 %), the factor is 11250, the product 13882500 and the result 1388.
    qint64 factor = 0, product = 0;
    if (__builtin_add_overflow(rateHundredths, qint64(10000), &factor) ||
        __builtin_mul_overflow(purchasePrice, factor, &product))
        return std::nullopt;
    return product / 10000; // C++ and both databases truncate toward zero
}

namespace {

// Two PCs editing or undoing at once would mix their kept prices.
const QString kPriceEditLock = QStringLiteral("goods.price_edit");

// The kept columns: goods_price column, its "old" and "new" column in price_edit_undo.
struct PriceColumn
{
    QString price, kept, set;
};
QList<PriceColumn> priceColumns()
{
    QList<PriceColumn> out;
    for (int n = 1; n <= 10; ++n)
        out.append({QStringLiteral("company_price%1").arg(n), QStringLiteral("old_cp%1").arg(n),
                    QStringLiteral("new_cp%1").arg(n)});
    // The online prices start at column 8, matching the `i + 8` that BulkPriceEdit uses for the
    // first rate in its list.
    for (int n = 8; n <= 10; ++n)
        out.append({QStringLiteral("consumer_price%1").arg(n), QStringLiteral("old_op%1").arg(n),
                    QStringLiteral("new_op%1").arg(n)});
    return out;
}

// Must run before any price is updated. The left join also records goods without a goods_price
// row, with had_price_row 0 and level prices 0, so the undo can tell them from goods whose stored
// price really was 0.
void keepPricesBefore(Database& db)
{
    // Both lists grow in the same loop because the INSERT pairs them by position: old_cp1 receives
    // company_price1, and so on.
    QStringList kept, read;
    for (const PriceColumn& c : priceColumns()) {
        kept << c.kept;
        read << QStringLiteral("COALESCE(p.%1, 0)").arg(c.price);
    }
    db.ExecCommand(QStringLiteral(R"(DELETE FROM "price_edit_undo")"));
    db.ExecCommand(
        QStringLiteral(R"(INSERT INTO "price_edit_undo" (goods_srl, had_price_row, old_standard_price, %1)
        SELECT g.goods_srl, CASE WHEN p.goods_srl IS NULL THEN 0 ELSE 1 END, g.standard_price, %2
          FROM "goods" g LEFT JOIN "goods_price" p ON p.goods_srl = g.goods_srl)")
            .arg(kept.join(QStringLiteral(", ")), read.join(QStringLiteral(", "))));
}

// Reads the prices back from the tables after the updates instead of computing them again. A
// column the edit did not touch gets its current value as "new", so an undo sees it as unchanged
// and writes back the same price.
void keepPricesSet(Database& db)
{
    QStringList sets;
    for (const PriceColumn& c : priceColumns())
        sets << QStringLiteral("%1 = p.%2").arg(c.set, c.price);
    db.ExecCommand(QStringLiteral(R"(UPDATE "price_edit_undo" SET new_standard_price = g.standard_price
        FROM "goods" g WHERE g.goods_srl = "price_edit_undo".goods_srl)"));
    db.ExecCommand(QStringLiteral(R"(UPDATE "price_edit_undo" SET %1
        FROM "goods_price" p WHERE p.goods_srl = "price_edit_undo".goods_srl)")
                       .arg(sets.join(QStringLiteral(", "))));
}

} // namespace

int PriceEditGoodsCount(Database& db)
{
    return db.QueryValue(QStringLiteral(R"(SELECT COUNT(*) FROM "goods")"), {}, QStringLiteral("0")).toInt();
}

PriceEditResult BulkPriceEdit(Database& db, const PriceRates& rates,
                              const std::function<void(int, int)>& progress)
{
    const int steps = 5;
    auto step = [&](int done) {
        if (progress)
            progress(done, steps);
    };
    PriceEditResult result;
    // All rates are checked together before the transaction opens, so a refused rate leaves the
    // undo data of the previous edit in place.
    QList<qint64> all = rates.company.values();
    all += rates.online;
    for (qint64 rate : all)
        if (!RateAllowed(rate)) {
            result.text = QStringLiteral("할증율은 -100%보다 크고 1,000% 이하로 입력하세요.");
            return result;
        }
    // The column assignments, each with its factor 10000 + rate.
    QStringList sets;
    Params p;
    QList<qint64> factors;
    auto add = [&](const QString& column, const QString& name, qint64 rate) {
        // Allowed rates give factors from 1 (rate -9999) to 110000 (rate 100000), so the factor is
        // never zero or negative. The range check below relies on that.
        const qint64 factor = rate + 10000; // within the allowed rates
        sets << QStringLiteral("%1 = (g.purchase_price * :%2) / 10000").arg(column, name);
        p.insert(name, factor);
        factors << factor;
    };
    // Level 71 belongs to company_price1 and level 80 to company_price10. A level missing from the
    // map adds no assignment, which is how its column keeps its prices.
    for (int n = 1; n <= 10; ++n)
        if (rates.company.contains(70 + n))
            add(QStringLiteral("company_price%1").arg(n), QStringLiteral("vc%1").arg(n),
                rates.company.value(70 + n));
    for (int i = 0; i < std::min<int>(3, rates.online.size()); ++i)
        add(QStringLiteral("consumer_price%1").arg(i + 8), QStringLiteral("vo%1").arg(i), rates.online.at(i));

    db.EnsureConnected();
    Transaction tx(db);
    db.lockKey(kPriceEditLock);
    step(0);
    // Every product must fit in 64 bits, or SQLite would turn it into a floating value.
    const QString lo =
        db.QueryValue(QStringLiteral(R"(SELECT MIN(purchase_price) FROM "goods")"), {}, QStringLiteral("0"));
    const QString hi =
        db.QueryValue(QStringLiteral(R"(SELECT MAX(purchase_price) FROM "goods")"), {}, QStringLiteral("0"));
    // Checking the two extremes is enough: with a positive factor, the product for any price in
    // between lies between their products. With no goods, both ends read as 0 and pass. A return
    // from here comes before the first write.
    for (qint64 f : factors)
        for (qint64 price : {lo.toLongLong(), hi.toLongLong()}) {
            qint64 unused = 0;
            if (__builtin_mul_overflow(price, f, &unused)) {
                result.text = QStringLiteral("입고가나 할증율이 너무 커서 출고가를 계산할 수 없습니다.");
                return result;
            }
        }
    step(1);
    keepPricesBefore(db);
    step(2);
    // Rows already right are left untouched: every rewritten goods row costs an entry in
    // each of its indexes.
    db.ExecCommand(QStringLiteral(R"(UPDATE "goods" SET standard_price = purchase_price
                                     WHERE standard_price <> purchase_price)"));
    result.goods = PriceEditGoodsCount(db);
    step(3);
    // With no rates at all the SET list would be empty and the statement invalid, so only the
    // standard prices change then.
    if (!sets.isEmpty())
        db.ExecCommand(QStringLiteral(R"(UPDATE "goods_price" SET %1 FROM "goods" g
                                         WHERE g.goods_srl = "goods_price".goods_srl)")
                           .arg(sets.join(QStringLiteral(", "))),
                       p);
    step(4);
    keepPricesSet(db);
    tx.commit();
    step(5);
    result.ok = true;
    return result;
}

bool HasPriceEditUndo(Database& db)
{
    // One row is enough to know, since an edit stores a row for each goods item and an undo
    // removes them all.
    return !db.QueryValue(QStringLiteral(R"(SELECT goods_srl FROM "price_edit_undo" LIMIT 1)"), {}).isEmpty();
}

PriceUndoResult UndoLastPriceEdit(Database& db)
{
    db.EnsureConnected();
    Transaction tx(db);
    db.lockKey(kPriceEditLock);
    PriceUndoResult r;
    r.goods =
        db.QueryValue(QStringLiteral(R"(SELECT COUNT(*) FROM "price_edit_undo")"), {}, QStringLiteral("0"))
            .toInt();
    // No stored edit: `ok` stays false, which tells the caller there was nothing to undo.
    if (r.goods == 0)
        return r;
    // Each column is decided on its own. If an edit raised a price from 1300 to 1388 and it is now
    // 1400, it stays 1400, while another column of the same item that still holds its set value is
    // restored.
    QStringList changed, restore;
    for (const PriceColumn& c : priceColumns()) {
        changed << QStringLiteral("p.%1 <> u.%2").arg(c.price, c.set);
        // Compared in the statement itself: on a server a row another PC changes meanwhile
        // is compared again with its committed value once its lock is released.
        restore << QStringLiteral(
                       R"(%1 = CASE WHEN "goods_price".%1 = u.%2 THEN u.%3 ELSE "goods_price".%1 END)")
                       .arg(c.price, c.set, c.kept);
    }
    // Counted before the restore: afterwards the restored prices would differ from the "new" ones
    // as well and be counted as changed. An item counts once however many of its prices differ,
    // and also when its goods_price row has since gone.
    r.kept = db.QueryValue(QStringLiteral(R"(SELECT COUNT(*) FROM "price_edit_undo" u
            JOIN "goods" g ON g.goods_srl = u.goods_srl
            LEFT JOIN "goods_price" p ON p.goods_srl = u.goods_srl
           WHERE g.standard_price <> u.new_standard_price
              OR (u.had_price_row = 1 AND (p.goods_srl IS NULL OR %1)))")
                               .arg(changed.join(QStringLiteral(" OR "))),
                           {}, QStringLiteral("0"))
                 .toInt();
    db.ExecCommand(QStringLiteral(R"(UPDATE "goods" SET standard_price = u.old_standard_price
        FROM "price_edit_undo" u
        WHERE u.goods_srl = "goods".goods_srl AND "goods".standard_price = u.new_standard_price)"));
    db.ExecCommand(QStringLiteral(R"(UPDATE "goods_price" SET %1 FROM "price_edit_undo" u
        WHERE u.goods_srl = "goods_price".goods_srl AND u.had_price_row = 1)")
                       .arg(restore.join(QStringLiteral(", "))));
    // Clearing the table in the same transaction makes an undo usable once; a second call finds no
    // rows.
    db.ExecCommand(QStringLiteral(R"(DELETE FROM "price_edit_undo")"));
    tx.commit();
    r.ok = true;
    return r;
}

} // namespace velmora
