/*
 * Loads, saves and deletes one goods item together with its price row, and converts stock between
 * pieces and boxes, packs and pieces. A save first checks the input by itself, then opens a
 * transaction, takes the barcode lock, looks for barcode conflicts and writes the goods row before
 * the prices. Item number 0 marks a new item throughout. A refused save comes back as a result
 * with a message and, where one is known, the field; it returns before the commit.
 */
#include "goods/goods_record.h"

#include "core/text.h"
#include "core/wire_text.h"

#include <QSqlQuery>

namespace velmora {

namespace {

QString companyColumn(int n)
{
    return QStringLiteral("company_price%1").arg(n);
} // n = 1..10
// The three online prices sit in consumer_price8 to consumer_price10, so i = 0 gives
// consumer_price8 and i = 2 gives consumer_price10. Column names cannot be bound as parameters, so
// they are built from loop counters and not from input.
QString onlineColumn(int i)
{
    return QStringLiteral("consumer_price%1").arg(i + 8);
} // i = 0..2

// The values that insert and update have in common. Stock is left out on purpose: a new item
// stores an absolute number and an edited one a difference, and SaveGoods adds the matching
// parameter. Names and barcodes are trimmed here, so what is stored equals what barcodeConflict
// compared. Rack positions are numbers in the record but text in the table.
Params goodsParams(const GoodsRecord& r)
{
    return {{"vgoods", r.goodsSrl},
            {"vmenu", r.menuSrl},
            {"vitem", r.menuItemSrl},
            {"vname", r.goodsName.trimmed()},
            {"vmaker", r.makerSrl},
            {"vmember", r.memberSrl},
            {"vsize", r.standardSize.trimmed()},
            {"vunit", r.unit.trimmed()},
            {"vea", r.eaBarcode.trimmed()},
            {"vball", r.ballBarcode.trimmed()},
            {"vballin", r.ballInEa},
            {"vbox", r.boxBarcode.trimmed()},
            {"vboxin", r.boxInEa},
            {"vstandard", r.standardPrice},
            {"vconsumer", r.consumerPrice},
            {"vpurchase", r.purchasePrice},
            {"vsalestop", r.saleStop},
            {"vvat", r.vatType},
            {"vdunit", r.deliveryUnit},
            {"vdea", r.deliveryEa},
            {"vrackcol", QString::number(r.rackCol)},
            {"vrackrow", QString::number(r.rackRow)},
            {"vnew", r.typeNew ? 1 : 0},
            {"vevent", r.typeEvent ? 1 : 0}};
}

// The field is a short key for the input to return to, and is empty when no single input can be
// named.
GoodsSaveResult refused(const QString& caption, const QString& text, const QString& field)
{
    GoodsSaveResult r;
    r.caption = caption;
    r.text = text;
    r.field = field;
    return r;
}

// A barcode already on another item, or twice on this one, refuses the save, but only
// when this save brings it in (a new item, or a barcode changed in its column): duplicates
// stored before the check existed must not keep an item from a price change.
std::optional<GoodsSaveResult> barcodeConflict(Database& db, const GoodsRecord& r, bool isNew)
{
    const QString caption = QStringLiteral("품목입력");
    const QList<QPair<QString, QString>> codes{{QStringLiteral("eabarcode"), r.eaBarcode.trimmed()},
                                               {QStringLiteral("ballbarcode"), r.ballBarcode.trimmed()},
                                               {QStringLiteral("boxbarcode"), r.boxBarcode.trimmed()}};
    // These stay empty when the item is new or its row is not found, so a typed barcode then
    // counts as brought in.
    QStringList stored{QString(), QString(), QString()};
    if (!isNew) {
        QSqlQuery q = db.select(QStringLiteral(R"(SELECT ea_barcode, ball_barcode, box_barcode FROM "goods"
                                                  WHERE goods_srl = :vgoods)"),
                                {{"vgoods", r.goodsSrl}});
        if (q.next())
            for (int i = 0; i < 3; ++i)
                stored[i] = q.value(i).toString().trimmed();
    }
    // Both sides are trimmed, so a difference in padding is not a change. The comparison goes by
    // column: a barcode moved from the piece column to the pack column counts as new there.
    auto introduced = [&](int i) { return isNew || codes[i].second != stored[i]; };
    // Compares each pair once and names the later column. With 111 stored as the piece barcode and
    // 111 now typed for the pack as well, the pack is the one brought in and ballbarcode is
    // returned.
    for (int i = 0; i < codes.size(); ++i)
        for (int j = 0; j < i; ++j)
            if (!codes[i].second.isEmpty() && codes[i].second == codes[j].second &&
                (introduced(i) || introduced(j)))
                return refused(caption, QStringLiteral("낱개, 볼, 박스 바코드는 서로 달라야 합니다."),
                               codes[i].first);
    for (int i = 0; i < codes.size(); ++i) {
        const auto& [field, code] = codes[i];
        if (code.isEmpty() || !introduced(i))
            continue;
        // All three columns are searched, so one item's box barcode cannot serve as another's
        // piece barcode. A new item already has its number by now, which keeps the exclusion by
        // goods_srl harmless. When several goods share the barcode, the lowest number is reported.
        QSqlQuery q = db.select(QStringLiteral(R"(SELECT goods_srl, goods_name FROM "goods"
             WHERE goods_srl <> :vgoods AND (ea_barcode = :vcode OR ball_barcode = :vcode OR box_barcode = :vcode)
             ORDER BY goods_srl)"),
                                {{"vgoods", r.goodsSrl}, {"vcode", code}});
        if (q.next())
            return refused(caption,
                           QStringLiteral("이미 다른 품목에 등록된 바코드입니다.\r%1 : %2 (품목번호 %3)")
                               .arg(code, q.value(1).toString().trimmed(), q.value(0).toString()),
                           field);
    }
    return std::nullopt;
}

// The label of the first number that may not be negative but is (stock only on a new
// item: an edited one moves by a difference).
QString negativeField(const GoodsRecord& r)
{
    // The list order decides which label is reported first. The stock entry depends on the number
    // still being 0 for a new item, so this must run before SaveGoods assigns one.
    const QList<std::pair<qint64, QString>> numbers{
        {r.ballInEa, QStringLiteral("볼 낱개입량")},
        {r.boxInEa, QStringLiteral("박스낱개입량")},
        {r.purchasePrice, QStringLiteral("입고가")},
        {r.standardPrice, QStringLiteral("기준단가")},
        {r.consumerPrice, QStringLiteral("권장소비자가")},
        {r.goodsSrl == 0 ? r.systemStock : 0, QStringLiteral("현 재고")},
        {r.deliveryEa, QStringLiteral("출고단위 수량")},
        {r.rackCol, QStringLiteral("RACK 열")},
        {r.rackRow, QStringLiteral("RACK 행")}};
    for (const auto& [v, label] : numbers)
        if (v < 0)
            return label;
    // A price that was not given counts as 0 and passes. The label names the price group, not the
    // level.
    for (const auto& p : r.companyPrices)
        if (p.value_or(0) < 0)
            return QStringLiteral("거래처 출고가");
    for (const auto& p : r.onlinePrices)
        if (p.value_or(0) < 0)
            return QStringLiteral("온라인 판매가 출고가");
    return {};
}

// Missing prices and zeros both count as nothing typed. Takes the company and the online array
// alike.
bool anyAboveZero(const auto& prices)
{
    for (const auto& p : prices)
        if (p.value_or(0) > 0)
            return true;
    return false;
}

// Writes all thirteen prices of an item that has no price row yet. With the flag set, as for a new
// item, a group without a price above 0 is filled wholly from its default. With it clear, typed
// prices are stored as they are, zeros included.
void insertPrices(Database& db, const GoodsRecord& r, bool defaultsWhenNoneTyped)
{
    // The two groups are judged apart. With a standard price of 1000 and ten typed zeros, a set
    // flag stores 1000 ten times and a clear one stores the zeros. Once one price is above 0, the
    // typed zeros beside it are kept too.
    const bool company = !defaultsWhenNoneTyped || anyAboveZero(r.companyPrices);
    const bool online = !defaultsWhenNoneTyped || anyAboveZero(r.onlinePrices);
    // Names and placeholders grow in step, so the two lists pair up by position in the statement.
    QStringList columns{QStringLiteral("goods_srl")}, values{QStringLiteral(":vgoods")};
    Params p{{"vgoods", r.goodsSrl}};
    // A level without a row in the grid takes the standard (or retail) price, as the
    // untyped defaults do.
    for (int n = 1; n <= 10; ++n) {
        const auto& typed = r.companyPrices[std::size_t(n - 1)];
        columns << companyColumn(n);
        values << QStringLiteral(":vc%1").arg(n);
        p.insert(QStringLiteral("vc%1").arg(n), company && typed ? *typed : r.standardPrice);
    }
    for (int i = 0; i < 3; ++i) {
        const auto& typed = r.onlinePrices[std::size_t(i)];
        columns << onlineColumn(i);
        values << QStringLiteral(":vo%1").arg(i);
        p.insert(QStringLiteral("vo%1").arg(i), online && typed ? *typed : r.consumerPrice);
    }
    db.ExecCommand(QStringLiteral(R"(INSERT INTO "goods_price" (%1) VALUES (%2))")
                       .arg(columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))),
                   p);
}

// Writes the typed prices, matched by level; a missing row is inserted.
void updatePrices(Database& db, const GoodsRecord& r)
{
    // Collects assignments such as company_price3 = :vc3 for the prices that were given. A level
    // without a value is not mentioned and keeps its stored price.
    QStringList sets;
    Params p{{"vgoods", r.goodsSrl}};
    for (int n = 1; n <= 10; ++n)
        if (const auto& typed = r.companyPrices[std::size_t(n - 1)]) {
            sets << QStringLiteral("%1 = :vc%2").arg(companyColumn(n)).arg(n);
            p.insert(QStringLiteral("vc%1").arg(n), *typed);
        }
    for (int i = 0; i < 3; ++i)
        if (const auto& typed = r.onlinePrices[std::size_t(i)]) {
            sets << QStringLiteral("%1 = :vo%2").arg(onlineColumn(i)).arg(i);
            p.insert(QStringLiteral("vo%1").arg(i), *typed);
        }
    const bool exists =
        !db.QueryValue(QStringLiteral(R"(SELECT goods_srl FROM "goods_price" WHERE goods_srl = :vgoods)"),
                       {{"vgoods", r.goodsSrl}})
             .isEmpty();
    // The flag is false because this is an edit: a typed 0 is meant as 0 here and must not turn
    // into the standard price.
    if (!exists) {
        insertPrices(db, r, false);
        return;
    }
    // Without a given price the SET list would be empty and the statement invalid.
    if (!sets.isEmpty())
        db.ExecCommand(QStringLiteral(R"(UPDATE "goods_price" SET %1 WHERE goods_srl = :vgoods)")
                           .arg(sets.join(QStringLiteral(", "))),
                       p);
}

} // namespace

// Columns 0 to 23 come from goods, 24 to 33 are the company prices and 34 to 36 the online prices.
// The assignments below go by these positions, so the select list and the indexes must change
// together. An unknown number gives nullopt.
std::optional<GoodsRecord> LoadGoods(Database& db, qint64 goodsSrl)
{
    QSqlQuery q = db.select(QStringLiteral(R"(
        SELECT g.menu_srl, g.menu_item_srl, g.goods_name, g.maker_srl, g.member_srl, g.standard_size, g.unit,
               g.ea_barcode, g.ball_barcode, g.ball_in_ea, g.box_barcode, g.box_in_ea, g.system_stock,
               g.purchase_price, g.standard_price, g.consumer_price, g.sale_stop, g.vat_type, g.delivery_unit,
               g.delivery_ea, g.rack_col, g.rack_row, g.type_new, g.type_event,
               p.company_price1, p.company_price2, p.company_price3, p.company_price4, p.company_price5,
               p.company_price6, p.company_price7, p.company_price8, p.company_price9, p.company_price10,
               p.consumer_price8, p.consumer_price9, p.consumer_price10
          FROM "goods" g LEFT JOIN "goods_price" p ON p.goods_srl = g.goods_srl
         WHERE g.goods_srl = :vgoods)"),
                            {{"vgoods", goodsSrl}});
    if (!q.next())
        return std::nullopt;
    auto num = [&](int i) { return q.value(i).toLongLong(); };
    auto text = [&](int i) { return q.value(i).toString(); };
    GoodsRecord r;
    r.goodsSrl = goodsSrl;
    r.menuSrl = num(0);
    r.menuItemSrl = num(1);
    r.goodsName = text(2);
    r.makerSrl = num(3);
    r.memberSrl = num(4);
    r.standardSize = text(5);
    r.unit = text(6);
    r.eaBarcode = text(7).trimmed();
    r.ballBarcode = text(8).trimmed();
    r.ballInEa = num(9);
    r.boxBarcode = text(10).trimmed();
    r.boxInEa = num(11);
    r.systemStock = num(12);
    r.purchasePrice = num(13);
    r.standardPrice = num(14);
    r.consumerPrice = num(15);
    r.saleStop = text(16).trimmed();
    r.vatType = text(17).trimmed();
    r.deliveryUnit = text(18).trimmed();
    r.deliveryEa = TextToInt64(text(19));
    // Rack positions are texts that other systems write too; one beyond any number must not
    // keep the record from opening.
    auto rack = [&](int i, const QString& label) -> qint64 {
        // The 0 stands in for a text that cannot be held as a number. The label added to
        // unreadable lets the caller tell it from a stored 0.
        try {
            return TextToInt64(text(i));
        } catch (const NumberRangeError&) {
            r.unreadable << label;
            return 0;
        }
    };
    r.rackCol = rack(20, QStringLiteral("RACK 열"));
    r.rackRow = rack(21, QStringLiteral("RACK 행"));
    r.typeNew = num(22) == 1;
    r.typeEvent = num(23) == 1;
    // Without a price row the join yields nulls, which read as 0, so a loaded record has a value
    // for each level.
    for (int n = 0; n < 10; ++n)
        r.companyPrices[std::size_t(n)] = num(24 + n);
    for (int i = 0; i < 3; ++i)
        r.onlinePrices[std::size_t(i)] = num(34 + i);
    return r;
}

// Takes out boxes first, then packs from what is left. A stock of 100 with 30 to a box and 6 to a
// pack gives 3 boxes, 1 pack and 4 pieces.
StockSplit SplitStock(qint64 stock, qint64 boxInEa, qint64 ballInEa)
{
    StockSplit s;
    qint64 rest = stock;
    // A size of 0 is skipped, which also avoids dividing by it. The size must be smaller than the
    // rest, so 12 pieces with a box of 12 are not shown as a box but pass on to packs or pieces. A
    // negative stock fails both tests and stays in pieces.
    if (boxInEa > 0 && boxInEa < rest) {
        s.cases = rest / boxInEa;
        rest -= s.cases * boxInEa;
    }
    if (ballInEa > 0 && ballInEa < rest) {
        s.packs = rest / ballInEa;
        rest -= s.packs * ballInEa;
    }
    s.pieces = rest;
    return s;
}

// The reverse of SplitStock: 3 boxes of 30, 1 pack of 6 and 4 pieces make 100 again. An overflow
// in a product or a sum gives nullopt instead of a wrapped number.
std::optional<qint64> StockPieces(const StockSplit& s, qint64 boxInEa, qint64 ballInEa)
{
    qint64 a = 0, b = 0, total = 0;
    if (__builtin_mul_overflow(s.cases, boxInEa, &a) || __builtin_mul_overflow(s.packs, ballInEa, &b) ||
        __builtin_add_overflow(a, b, &total) || __builtin_add_overflow(total, s.pieces, &total))
        return std::nullopt;
    return total;
}

// Item number 0 inserts and takes the stock from systemStock. Another number updates, ignores
// systemStock and moves the stock by stockDelta. The checks that need no database come first, so
// bad input is refused before a transaction or lock is taken.
GoodsSaveResult SaveGoods(Database& db, const GoodsRecord& input, std::optional<qint64> stockDelta)
{
    const QString caption = QStringLiteral("품목입력");
    if (input.goodsName.trimmed().isEmpty())
        return refused(caption, QStringLiteral("제품명을 입력하세요."), QStringLiteral("name"));
    if (input.eaBarcode.trimmed().isEmpty())
        return refused(caption, QStringLiteral("낱개바코드를 입력하세요."), QStringLiteral("eabarcode"));
    // negativeField returns a caption for the message, not a field key, so no field is passed on.
    if (const QString field = negativeField(input); !field.isEmpty())
        return refused(caption, QStringLiteral("%1에는 0 이상의 숫자를 입력하세요.").arg(field), QString());
    // These reach the PDAs, the ordering app, the picking phones and the receipt printer.
    struct Checked
    {
        const char* field;
        QString label, text;
    };
    // The first text with a problem ends the save, and its key goes back with the message.
    const Checked wireFields[] = {{"name", QStringLiteral("제품명"), input.goodsName},
                                  {"size", QStringLiteral("규격"), input.standardSize},
                                  {"unit", QStringLiteral("단위"), input.unit},
                                  {"eabarcode", QStringLiteral("낱개바코드"), input.eaBarcode},
                                  {"ballbarcode", QStringLiteral("볼바코드"), input.ballBarcode},
                                  {"boxbarcode", QStringLiteral("박스바코드"), input.boxBarcode},
                                  {"deliveryunit", QStringLiteral("출고단위"), input.deliveryUnit}};
    for (const Checked& f : wireFields)
        if (const QString p = WireTextProblem(f.label, f.text); !p.isEmpty())
            return refused(caption, p, QString::fromLatin1(f.field));

    // Done before the transaction starts, since a connection lost inside one takes the unfinished
    // work with it.
    db.EnsureConnected();
    Transaction tx(db);
    // Taken before the barcode check: without it two saves running at once could both find a
    // barcode free and both store it.
    db.lockKey(GoodsBarcodeLock);
    GoodsRecord r = input;
    // Remembered before the number is assigned, because afterwards goodsSrl no longer tells a new
    // item from an edited one.
    const bool isNew = r.goodsSrl == 0;
    if (isNew)
        r.goodsSrl = db.NextSerial(QStringLiteral("goods"), QStringLiteral("goods_srl"));
    if (auto conflict = barcodeConflict(db, r, isNew))
        return *conflict;

    Params p = goodsParams(r);
    if (isNew) {
        p.insert(QStringLiteral("vstock"), r.systemStock);
        // The registration date comes from the server, so a wrong clock on a workstation does not
        // matter.
        p.insert(QStringLiteral("vregdate"), db.ServerDateTime().date);
        db.ExecCommand(
            QStringLiteral(R"(INSERT INTO "goods" (goods_srl, menu_srl, menu_item_srl, goods_name, maker_srl,
                member_srl, standard_size, unit, ea_barcode, ball_barcode, ball_in_ea, box_barcode, box_in_ea,
                system_stock, regdate, standard_price, consumer_price, purchase_price, sale_stop, vat_type,
                delivery_unit, delivery_ea, rack_col, rack_row, type_new, type_event)
            VALUES (:vgoods, :vmenu, :vitem, :vname, :vmaker, :vmember, :vsize, :vunit, :vea, :vball, :vballin, :vbox,
                :vboxin, :vstock, :vregdate, :vstandard, :vconsumer, :vpurchase, :vsalestop, :vvat, :vdunit, :vdea,
                :vrackcol, :vrackrow, :vnew, :vevent))"),
            p);
        // True lets a new item without typed prices start from its standard and retail price.
        insertPrices(db, r, true);
    } else {
        // The row lock is taken here and held to the commit; the stock moves by the typed
        // difference, so deliveries confirmed meanwhile stay counted.
        QString status;
        // FOR UPDATE is added for PostgreSQL alone; the other dialect runs the plain select.
        const QString stockText = db.QueryValue(
            QStringLiteral(R"(SELECT system_stock FROM "goods" WHERE goods_srl = :vgoods)") +
                (db.dialect() == Dialect::PostgreSQL ? QStringLiteral(" FOR UPDATE") : QString()),
            {{"vgoods", r.goodsSrl}}, QString(), &status);
        if (stockText.isEmpty()) {
            GoodsSaveResult gone =
                refused(QStringLiteral("품목 수정"), QStringLiteral("삭제된 품목입니다."), QString());
            // Lets the caller tell an item that no longer exists from input that can be corrected.
            gone.gone = true;
            return gone;
        }
        const qint64 delta = stockDelta.value_or(0);
        qint64 stock = 0;
        // This sum just tests the range; the UPDATE adds the difference to the column itself. If
        // 100 was loaded and 120 typed, the difference is 20, and a delivery of 5 confirmed in
        // between leaves 115, not 120.
        if (__builtin_add_overflow(stockText.toLongLong(), delta, &stock))
            return refused(caption, QStringLiteral("재고 수량이 너무 큽니다."), QStringLiteral("stock"));
        p.insert(QStringLiteral("vdelta"), delta);
        db.ExecCommand(QStringLiteral(R"(UPDATE "goods" SET menu_srl = :vmenu, menu_item_srl = :vitem,
                goods_name = :vname, maker_srl = :vmaker, member_srl = :vmember, standard_size = :vsize, unit = :vunit,
                ea_barcode = :vea, ball_barcode = :vball, ball_in_ea = :vballin, box_barcode = :vbox,
                box_in_ea = :vboxin, system_stock = system_stock + :vdelta, standard_price = :vstandard,
                consumer_price = :vconsumer, purchase_price = :vpurchase, sale_stop = :vsalestop, vat_type = :vvat,
                delivery_unit = :vdunit, delivery_ea = :vdea, rack_col = :vrackcol, rack_row = :vrackrow,
                type_new = :vnew, type_event = :vevent
            WHERE goods_srl = :vgoods)"),
                       p);
        // Runs in the same transaction, so the item and its prices change together.
        updatePrices(db, r);
    }
    tx.commit();
    GoodsSaveResult ok;
    ok.ok = true;
    // For a new item this is the number assigned above, which the caller did not have.
    ok.goodsSrl = r.goodsSrl;
    return ok;
}

// Removes the item and its price row and logs who did it. Returns false, with nothing changed,
// when the item is not there.
bool DeleteGoods(Database& db, qint64 goodsSrl, qint64 staffSrl, const QString& staffName)
{
    db.EnsureConnected();
    Transaction tx(db);
    // The name is read before the row goes, as the log entry needs it. The control character as
    // the default marks a missing row, so an item with an empty name can still be deleted.
    const QString name =
        db.QueryValue(QStringLiteral(R"(SELECT goods_name FROM "goods" WHERE goods_srl = :vgoods)"),
                      {{"vgoods", goodsSrl}}, QStringLiteral("\x01"));
    if (name == u"\x01")
        return false;
    const qint64 logSrl = db.NextSerial(QStringLiteral("Tsystem_log"), QStringLiteral("Tsystem_log_srl"));
    const ServerStamp now = db.ServerDateTime();
    db.ExecCommand(QStringLiteral(R"(DELETE FROM "goods" WHERE goods_srl = :vgoods)"),
                   {{"vgoods", goodsSrl}});
    db.ExecCommand(QStringLiteral(R"(DELETE FROM "goods_price" WHERE goods_srl = :vgoods)"),
                   {{"vgoods", goodsSrl}});
    // Written before the commit, so the deletion and its log entry take effect together.
    db.ExecCommand(
        QStringLiteral(R"(INSERT INTO "Tsystem_log" (Tsystem_log_srl, table_name, table_srl, regdate, regtime,
            job_gubun, job_title, job_note, officeman_srl, man_name)
        VALUES (:vlog, 'goods', :vgoods, :vregdate, :vregtime, 'd', :vtitle, :vnote, :vstaff, :vstaffname))"),
        {{"vlog", logSrl},
         {"vgoods", goodsSrl},
         {"vregdate", now.date},
         {"vregtime", now.time},
         {"vtitle", QStringLiteral("품목삭제")},
         {"vnote", name.trimmed()},
         {"vstaff", staffSrl},
         {"vstaffname", staffName}});
    tx.commit();
    return true;
}

} // namespace velmora
