/*
 * Imports purchases from a flat file in which each row is one detail line that may also carry the
 * columns of its purchase. checkPurchases groups the rows by date and number, checks them against
 * the stored purchases, suppliers, staff and goods, numbers the lines and fills in defaults.
 * storePurchases then splits the rows again into one buy_master row per purchase and one
 * buy_detail row per line. It must run after the check, because it relies on the exists flag and
 * the detail_no written into the rows there.
 */
#include "admin/csv_import_parts.h"

#include <QHash>
#include <QSqlQuery>
#include <algorithm>

namespace velmora::csvimport {

namespace {

// Names a purchase as one string, so number 12 on date D is "D-12". Hash keys in the check and the
// store are built from it, so dates read from the database are trimmed first to match.
struct PurchaseKey
{
    QString date;
    qint64 no = 0;
    QString text() const { return date + u'-' + QString::number(no); }
};

} // namespace

// The key is compound, so k.key stays empty and keys lists the key columns of each table. Columns
// without in() belong to buy_master; the date and number belong to both tables.
Kind purchasesKind()
{
    Kind k;
    k.id = ImportKind::Purchases;
    k.name = QStringLiteral("purchases");
    k.tables = {QStringLiteral("buy_master"), QStringLiteral("buy_detail")};
    k.keys[0] = {QStringLiteral("regdate"), QStringLiteral("buy_no")};
    k.keys[1] = {QStringLiteral("regdate"), QStringLiteral("buy_no"), QStringLiteral("detail_no")};
    k.columns = {typed("regdate", Type::Date).in(kBoth).req(),
                 typed("regtime", Type::Time),
                 integer("buy_no", 1, kKey).in(kBoth).req(),
                 text("buy_name"),
                 integer("member_srl", 1, kKey).req(),
                 money("buy_price"),
                 money("discount_price"),
                 integer("buy_type", 0, 1),
                 integer("delivery_state", 0, 3),
                 typed("delivery_date", Type::Date),
                 typed("delivery_time", Type::Time),
                 integer("officeman_srl", 0, kKey),
                 text("officeman_name"),
                 integer("detail_no", 1, 999'999).in(kSecond),
                 integer("goods_srl", 1, kKey).in(kSecond).req(),
                 text("goods_name").in(kSecond),
                 text("standard_size").in(kSecond),
                 text("unit").in(kSecond),
                 money("standard_price").in(kSecond),
                 money("order_price").in(kSecond),
                 integer("order_quantity", 0, kMoney).in(kSecond),
                 money("delivery_price").in(kSecond).req(),
                 integer("delivery_quantity", 0, kMoney).in(kSecond).req(),
                 integer("box_in_ea", 0, 999'999'999).in(kSecond),
                 integer("ball_in_ea", 0, 999'999'999).in(kSecond),
                 integer("out_quantity", 0, kMoney).in(kSecond).once()};
    return k;
}

void Importer::checkPurchases()
{
    // Comes before the first read, because what is read below decides which numbers are taken and
    // which rows become updates.
    m_db.lockKey(QStringLiteral("buy_master.buy_no"));
    const int date = col("regdate"), no = col("buy_no"), supplier = col("member_srl"),
              goods = col("goods_srl"), staffCol = col("officeman_srl"), detail = col("detail_no"),
              type = col("buy_type"), state = col("delivery_state"), qty = col("delivery_quantity"),
              out = col("out_quantity");
    struct Stored
    {
        qint64 type = 0, state = 0, maxDetail = 0;
        QSet<qint64> details;
    };
    // The query has no WHERE, so this holds an entry for each purchase in buy_master. The detail
    // numbers are added further down, just for purchases the file names.
    QHash<QString, Stored> stored; // purchases of the file that exist
    {
        QSqlQuery q = m_db.select(
            QStringLiteral(R"(SELECT regdate, buy_no, buy_type, delivery_state FROM "buy_master")"));
        while (q.next())
            stored.insert(PurchaseKey{q.value(0).toString().trimmed(), q.value(1).toLongLong()}.text(),
                          {q.value(2).toLongLong(), q.value(3).toLongLong(), 0, {}});
    }
    const QSet<qint64> suppliers = keySet(QStringLiteral("member"), QStringLiteral("member_srl"),
                                          QStringLiteral("WHERE user_type = 1 AND user_level <> 255"));
    QHash<qint64, QString> staff;
    {
        QSqlQuery q = m_db.select(QStringLiteral(R"(SELECT officeman_srl, man_name FROM "officeman")"));
        while (q.next())
            staff.insert(q.value(0).toLongLong(), q.value(1).toString().trimmed());
    }
    struct Goods
    {
        QString name, size, unit;
        qint64 price = 0, box = 0, ball = 0;
    };
    QHash<qint64, Goods> catalogue;
    {
        QSqlQuery q = m_db.select(QStringLiteral(
            R"(SELECT goods_srl, goods_name, standard_size, unit, standard_price, box_in_ea, ball_in_ea FROM "goods")"));
        while (q.next())
            catalogue.insert(q.value(0).toLongLong(),
                             {q.value(1).toString().trimmed(), q.value(2).toString().trimmed(),
                              q.value(3).toString().trimmed(), q.value(4).toLongLong(),
                              q.value(5).toLongLong(), q.value(6).toLongLong()});
    }

    // Lines by purchase, in file order.
    QHash<QString, std::vector<Row*>> purchases;
    // QHash has no fixed iteration order; this list keeps the purchases in the order the file
    // first names them.
    QStringList order;
    for (Row& r : m_rows) {
        // Without both key parts the row belongs to no purchase and takes no part in the checks
        // below. The message is added only if the row has no error yet, so a cell already reported
        // is not reported twice.
        if (!has(r, date) || !has(r, no)) {
            if (r.errors.isEmpty())
                r.errors << QStringLiteral("regdate와 buy_no가 있어야 합니다");
            continue;
        }
        const QString key = PurchaseKey{str(r, date), num(r, no)}.text();
        if (!purchases.contains(key))
            order << key;
        // The pointers reach into m_rows, which must not grow or shrink while the groups are in
        // use.
        purchases[key].push_back(&r);
    }
    for (const QString& key : std::as_const(order)) {
        std::vector<Row*>& lines = purchases[key];
        Row& first = *lines.front();
        const auto existing = stored.find(key);
        const bool exists = existing != stored.end();
        if (exists && !m_options.update)
            first.errors << QStringLiteral("매입 %1이(가) 이미 있습니다 (고치려면 --update)").arg(key);
        if (exists) {
            QSqlQuery q = m_db.select(
                QStringLiteral(
                    R"(SELECT detail_no FROM "buy_detail" WHERE regdate = :vregdate AND buy_no = :vbuyno)"),
                {{"vregdate", str(first, date)}, {"vbuyno", num(first, no)}});
            while (q.next()) {
                existing->details.insert(q.value(0).toLongLong());
                existing->maxDetail = std::max(existing->maxDetail, q.value(0).toLongLong());
            }
        }
        // Every line repeats the purchase's own columns; they must agree.
        for (Row* r : lines)
            for (int c = 0; c < m_kind.columns.size(); ++c) {
                // Leaves only columns that belong to buy_master alone. The shared key columns
                // agree already, since the rows were grouped by them.
                if (!(m_kind.columns[c].tables & kFirst) || m_kind.columns[c].tables == kBoth || !has(*r, c))
                    continue;
                for (Row* earlier : lines) {
                    if (earlier == r)
                        break;
                    if (has(*earlier, c) && earlier->v[size_t(c)] != r->v[size_t(c)]) {
                        r->errors << QStringLiteral("%1이(가) 같은 매입 %2의 %3행과 다릅니다")
                                         .arg(m_kind.columns[c].name, key)
                                         .arg(earlier->line);
                        break;
                    }
                }
            }
        // Starts above the highest stored number and the highest one given in the file, so an
        // assigned number cannot meet either. With 1 and 2 stored and file lines blank, 5, blank,
        // it rises from 3 to 6 and the blanks become 6 and 7.
        qint64 nextDetail = exists ? existing->maxDetail + 1 : 1;
        for (Row* r : lines)
            if (has(*r, detail))
                nextDetail = std::max(nextDetail, num(*r, detail) + 1);
        QHash<qint64, qint64> details; // detail_no -> line
        qint64 total = 0;
        bool totalOk = true;
        for (Row* r : lines) {
            // Says that the purchase exists, not this line; a stored purchase can gain new lines,
            // which is what lineExists tells apart.
            r->exists = exists;
            if (!has(*r, detail))
                r->v[size_t(detail)] = nextDetail++;
            const qint64 d = num(*r, detail);
            if (const auto at = details.constFind(d); at != details.cend())
                r->errors << QStringLiteral("detail_no %1이(가) %2행에도 있습니다").arg(d).arg(*at);
            // Overwrites an earlier entry, so a third line with the same number names the second
            // one, not the first.
            details.insert(d, r->line);
            const bool lineExists = exists && existing->details.contains(d);
            if (lineExists && has(*r, out))
                r->errors << QStringLiteral(
                    "out_quantity는 새 매입 줄에만 넣을 수 있습니다 (있는 줄은 출고 확정이 줄입니다)");
            if (!exists || !lineExists) {
                QStringList missing;
                // A new purchase needs the required columns of both tables on each of its lines,
                // so member_srl has to be repeated. A new line of a stored purchase needs only
                // those of buy_detail, such as goods_srl and delivery_price.
                for (int c = 0; c < m_kind.columns.size(); ++c)
                    if (m_kind.columns[c].required && !has(*r, c) &&
                        (!exists || m_kind.columns[c].tables & kSecond))
                        missing << m_kind.columns[c].name;
                if (!missing.isEmpty())
                    r->errors << QStringLiteral("새 행에 값이 없습니다: %1")
                                     .arg(missing.join(QStringLiteral(", ")));
            }
            if (has(*r, supplier) && !suppliers.contains(num(*r, supplier)))
                r->errors << QStringLiteral("member_srl %1: 없는 입고처입니다").arg(num(*r, supplier));
            if (num(*r, staffCol) != 0 && !staff.contains(num(*r, staffCol)))
                r->errors << QStringLiteral("officeman_srl %1: 없는 직원입니다").arg(num(*r, staffCol));
            const auto g = catalogue.constFind(num(*r, goods));
            if (has(*r, goods) && g == catalogue.cend())
                r->errors << QStringLiteral("goods_srl %1: 없는 품목입니다").arg(num(*r, goods));
            if (has(*r, out) && num(*r, out) > num(*r, qty))
                r->errors << QStringLiteral("out_quantity %1이(가) delivery_quantity %2보다 큽니다")
                                 .arg(num(*r, out))
                                 .arg(num(*r, qty));
            qint64 amount = 0;
            // Two factors that each pass their range can still overflow 64 bits: 999,999,999,999
            // squared is about 10^24, while qint64 ends near 9.2 x 10^18. After an overflow the
            // total is unusable, and totalOk keeps it out of buy_price.
            if (qMulOverflow(num(*r, col("delivery_price")), num(*r, qty), &amount) ||
                qAddOverflow(total, amount, &total)) {
                r->errors << QStringLiteral("금액 합계가 너무 큽니다");
                totalOk = false;
            }
            // A stored line keeps what the file does not mention, and without a goods entry there
            // is nothing to copy from.
            if (lineExists || g == catalogue.cend())
                continue;
            setDefault(*r, col("goods_name"), g->name);
            setDefault(*r, col("standard_size"), g->size);
            setDefault(*r, col("unit"), g->unit);
            setDefault(*r, col("standard_price"), g->price);
            setDefault(*r, col("box_in_ea"), g->box);
            setDefault(*r, col("ball_in_ea"), g->ball);
            setDefault(*r, col("order_price"), num(*r, col("delivery_price")));
            setDefault(*r, col("order_quantity"), num(*r, qty));
            // Received goods of a purchase are a lot the oldest-lot cost draws on.
            const qint64 kind = has(first, type) ? num(first, type) : exists ? existing->type : 0;
            const qint64 st = has(first, state) ? num(first, state) : exists ? existing->state : 3;
            // With kind 0 and state 3, a delivery_quantity of 20 gives an out_quantity of 20; any
            // other pair gives 0. A value in the file stays as it is.
            setDefault(*r, out, kind == 0 && st == 3 ? num(*r, qty) : 0);
        }
        // The rest fills gaps in a new buy_master row. In a stored purchase those defaults would
        // look like values from the file when updateRow gets the row.
        if (exists || !totalOk)
            continue;
        // The purchase's own columns go in from its first line.
        for (int c = 0; c < m_kind.columns.size(); ++c)
            if (m_kind.columns[c].tables == kFirst && !has(first, c))
                for (Row* r : lines)
                    if (has(*r, c)) {
                        first.v[size_t(c)] = r->v[size_t(c)];
                        break;
                    }
        // Must come before delivery_time below, which copies regtime.
        setDefault(first, col("regtime"), QStringLiteral("000000"));
        const QString name = str(first, col("goods_name"));
        // Uses the goods name filled in above: three lines starting with goods A give "A 외 2건", a
        // single line just "A".
        setDefault(first, col("buy_name"),
                   lines.size() > 1 ? QStringLiteral("%1 외 %2건").arg(name).arg(lines.size() - 1) : name);
        // The sum of price times quantity over the lines: 1500 x 20 and 200 x 5 give 31000.
        // discount_price is not subtracted.
        setDefault(first, col("buy_price"), total);
        setDefault(first, type, qint64(0));
        setDefault(first, state, qint64(3));
        setDefault(first, col("delivery_date"), str(first, date));
        setDefault(first, col("delivery_time"), str(first, col("regtime")));
        setDefault(first, col("officeman_name"), staff.value(num(first, staffCol)));
    }
}

void Importer::storePurchases()
{
    ImportCount masters{m_kind.tables[0]}, lines{m_kind.tables[1]};
    const int date = col("regdate"), no = col("buy_no"), detail = col("detail_no");
    QSet<QString> seen;
    std::vector<const Row*> newMasters, newLines;
    QSet<QString> storedLines;
    {
        QSqlQuery q = m_db.select(QStringLiteral(R"(SELECT regdate, buy_no, detail_no FROM "buy_detail")"));
        while (q.next())
            storedLines.insert(q.value(0).toString().trimmed() + u'-' + q.value(1).toString() + u'-' +
                               q.value(2).toString());
    }
    for (const Row& r : m_rows) {
        const QString key = PurchaseKey{str(r, date), num(r, no)}.text();
        // Only the first row of a purchase supplies its buy_master values, which is why the check
        // gathers a new purchase's columns there.
        const bool firstLine = !seen.contains(key);
        seen.insert(key);
        if (firstLine) {
            if (r.exists)
                updateRow(0, r, masters);
            else
                newMasters.push_back(&r);
        }
        if (storedLines.contains(key + u'-' + QString::number(num(r, detail))))
            updateRow(1, r, lines);
        else
            newLines.push_back(&r);
    }
    // New purchases go in ahead of the new lines, so no line is inserted before the purchase it
    // belongs to.
    insertRows(0, newMasters, masters);
    insertRows(1, newLines, lines);
    m_counts = {masters, lines};
}

} // namespace velmora::csvimport
