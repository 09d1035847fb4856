/*
 * Turns each request of a PDA into database work and a text reply: handle picks the handler by
 * request code, the handler reads header and body fields by position, and the answer goes out
 * through the request context. Most handlers run to the end within the call, but a login that
 * needs the slow hash check and a partner search hand work over and reply from a continuation. An
 * order is checked, priced, merged and stored in one transaction before anyone hears of it.
 * Failures leave the handlers as exceptions, for which failureReply holds the wording. A handler
 * that reads more fields needs a matching change in fieldsRead.
 */
#include "link/pda_protocol.h"

#include "board/order_board_listener.h"
#include "core/database.h"
#include "core/staff_password.h"
#include "core/text.h"
#include "core/wire_text.h"
#include "link/device_order.h"
#include "orders/price_rule.h"
#include "orders/sale_numbering.h"

#include <QHash>
#include <algorithm>
#include <optional>

namespace velmora {

namespace {

const QString kNo = QStringLiteral("^NO$");

// The list layout of the PDA replies: head, "^", rows joined by "^", "$"; "^NO$" when empty.
QString listReply(const QString& head, const QStringList& rows)
{
    // With head "OUTS0002", no rows give "OUTS0002^NO$" and the rows a and b give "OUTS0002^a^b$".
    if (rows.isEmpty())
        return head + kNo;
    return head + u'^' + rows.join(u'^') + u'$';
}

// Reads the query to its end, so the caller cannot walk it again. The column count must not exceed
// what the select returns, and the order of the select is the order of the fields on the wire.
QStringList rowsOf(QSqlQuery& q, int columns)
{
    QStringList rows;
    while (q.next()) {
        QStringList fields;
        for (int i = 0; i < columns; ++i)
            fields << q.value(i).toString();
        rows << wireRow(fields);
    }
    return rows;
}

// Keeps "not a number" apart from zero: " 42 " gives 42, while an empty text, "12a" or a value
// beyond 64 bits gives nothing. Lookups turn nothing into an empty list; orders and checks throw
// on it.
std::optional<qint64> integerOf(const QString& text)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

// An order named by its code as the PDA scanned it: date (8 characters), then the number.
struct ScannedOrder
{
    QString regdate;
    qint64 saleNo = 0;
};

// "2024050117" gives the date "20240501" and the number 17. A text of eight characters or fewer
// leaves the number part empty.
ScannedOrder orderCodeOf(const QString& text)
{
    const QString code = text.trimmed();
    return {textValue(code.left(8)), TextToInt(code.mid(8))};
}

// ---- login and lookups ----

void finishLogin(const StaffMatch& staff, RequestContext& ctx)
{
    Database& db = ctx.db();
    const QString rack = IntTextOr(
        db.QueryValue(QStringLiteral(R"(SELECT setup_key1 FROM "Tsystem_setup" WHERE setup_part = :vpart)"),
                      {{"vpart", QStringLiteral("rackrow")}}, QStringLiteral("4")),
        QStringLiteral("4"));
    const QString srl = QString::number(staff.srl);
    // The connection's identity is the staff number as text, the same number an order carries in
    // header field 1, which is where identityField points.
    ctx.connection().identity = srl;
    ctx.registerLogin(staff.hp, srl, staff.name);
    // The two stamps are SQL expressions, so they are put into the statement text with arg, while
    // the values are bound. Only a DbError is swallowed; any other exception still leaves before
    // the reply.
    try {
        // One statement that takes its stamp from the server's clock.
        db.ExecCommand(
            QStringLiteral(
                R"(INSERT INTO "TLogin_Log" (regdate, regtime, officeman_srl, man_name, login_type, login_note, login_ip)
            VALUES (%1, %2, :vofficemansrl, :vmanname, 3, :vnote, '0'))")
                .arg(db.stampDateSql(), db.stampTimeSql()),
            {{"vofficemansrl", staff.srl},
             {"vmanname", textValue(staff.name)},
             {"vnote", QStringLiteral("PDA 출고 접속")}});
    } catch (const DbError&) {
        // the login stands without its log row
    }
    ctx.reply(QStringLiteral("OUTS0001^OK|") + rack + u'|' + WireField(staff.name) + u'$');
}

// Both ways of checking a password, quick and slow, end here. A finished check is reported as
// either failed or succeeded, never both, and before its reply goes out.
void loginChecked(const StaffLoginPlan& plan, const StaffLoginCheck& check, RequestContext& ctx)
{
    const std::optional<StaffMatch> staff = FinishStaffLogin(ctx.db(), plan, check);
    if (!staff) {
        ctx.loginFailed();
        ctx.reply(QStringLiteral("OUTS0001^NO$"));
        return;
    }
    ctx.loginSucceeded();
    finishLogin(*staff, ctx);
}

// Each body part is one login, answered in turn; a part whose check needs the salted hash
// goes on once the hash is checked.
void login(const Request& r, int from, RequestContext& ctx)
{
    // With three parts where the second needs the hash, the first call answers part 1, starts the
    // check for part 2 and returns; the continuation answers part 2 and calls login again from
    // part 3. The replies so keep the order of the parts.
    for (int part = from; part <= r.bodyCount(); ++part) {
        // Body parts count from 1 and the attempts from 0, hence part - 1. A refused part gets the
        // same text as a wrong password and the loop moves on to the next part.
        if (!ctx.mayTryLogin(part - 1)) {
            ctx.reply(QStringLiteral("OUTS0001^NO$"));
            continue;
        }
        const StaffLoginPlan plan = PlanStaffLogin(ctx.db(), r.field(part, 0).trimmed());
        if (const std::optional<StaffLoginCheck> quick = QuickStaffLogin(plan)) {
            loginChecked(plan, *quick, ctx);
            continue;
        }
        // This call returns before the continuation runs, so the request, the part number and the
        // plan are captured by value. The continuation uses the context it is handed, not the ctx
        // of this call, and the check itself works from the plan alone.
        ctx.slow<StaffLoginCheck>([plan] { return CheckStaffLogin(plan); },
                                  [r, part, plan](StaffLoginCheck check, RequestContext& c) {
                                      loginChecked(plan, check, c);
                                      login(r, part + 1, c);
                                  });
        // Going on with the loop here would answer later parts before the one still being checked,
        // and then again from the continuation.
        return;
    }
}

// Reads no field of the request, so a request with several body parts gets the same list once for
// each.
void partnerGroups(RequestContext& ctx)
{
    QSqlQuery q = ctx.db().select(QStringLiteral(R"(SELECT member_group_srl, group_name FROM "member_group"
        WHERE group_type = 2 ORDER BY group_name)"));
    QStringList rows;
    while (q.next())
        rows << wireRow({q.value(0).toString().trimmed(), q.value(1).toString().trimmed()});
    ctx.reply(listReply(QStringLiteral("OUTS0002"), rows));
}

// Ends in a blank so that callers can append their WHERE directly. The callers pass 7 to rowsOf
// for these seven columns; a column added here reaches the device only when that number changes
// too.
const QString kPartnerColumns = QStringLiteral(
    R"(SELECT member_srl, user_company, user_tel, total_tab, user_level, discount_check, factory_type FROM "member" )");

QString partnerSearchReply(const Request& r, int part, Database& db)
{
    const QString key = r.field(part, 0).trimmed();
    QStringList rows;
    // This compares texts, not numbers. An empty key, "0" or "-5" sorts no higher than "0" and
    // leads to the search by text; "12" and also "abc" sort higher and lead to the search by
    // number, where "abc" finds nothing and gives "OUTS0003^NO$".
    if (QString::compare(key, QStringLiteral("0")) > 0) {
        // A partner number; anything that is not one names no partner.
        if (const auto srl = integerOf(key)) {
            QSqlQuery q = db.select(kPartnerColumns +
                                        QStringLiteral("WHERE member_srl = :vmembersrl AND user_type = 2"),
                                    {{"vmembersrl", *srl}});
            rows = rowsOf(q, 7);
        }
    } else {
        const QString text = r.field(part, 1).trimmed();
        QSqlQuery q = db.select(
            kPartnerColumns + QStringLiteral(R"(WHERE user_type = 2
            AND (user_company LIKE :vprefix ESCAPE '\' OR user_tel LIKE :vcontains ESCAPE '\'))"),
            {{"vprefix", Database::likePattern(text)}, {"vcontains", Database::likePattern(text, false)}});
        rows = rowsOf(q, 7);
    }
    return listReply(QStringLiteral("OUTS0003"), rows);
}

// A search may list every partner of the centre: read by a pool thread, one reply per body
// part in order; a part that fails ends the request after the replies before it.
void partnerSearch(const Request& r, RequestContext& ctx)
{
    // Carries the outcome from the reading thread to the continuation, the failure included, so
    // that replies already built are not lost with it.
    struct Replies
    {
        QStringList texts;
        std::exception_ptr failure;
    };
    // The request is copied into the reader because this function returns before the work is done.
    // The reader uses the database it is handed, not ctx.db().
    ctx.slowRead<Replies>(
        [r](Database& db) {
            Replies out;
            // If part 2 of 3 throws, texts holds the reply to part 1, failure holds the exception,
            // and part 3 is not tried.
            try {
                for (int part = 1; part <= r.bodyCount(); ++part)
                    out.texts << partnerSearchReply(r, part, db);
            } catch (...) {
                out.failure = std::current_exception();
            }
            return out;
        },
        [](Replies replies, RequestContext& c) {
            for (const QString& text : std::as_const(replies.texts))
                c.reply(text);
            // Rethrown only after the finished replies are sent, so the failure is handled after
            // them, as if the parts had been run one by one.
            if (replies.failure)
                std::rethrow_exception(replies.failure);
        });
}

void groupPartners(const Request& r, int part, RequestContext& ctx)
{
    QStringList rows;
    // A group that is not a number is no error here: the rows stay empty and the device gets
    // "OUTS0004^NO$".
    if (const auto group = integerOf(r.field(part, 0))) {
        QSqlQuery q =
            ctx.db().select(kPartnerColumns + QStringLiteral("WHERE user_type = 2 AND user_group = :vgroup"),
                            {{"vgroup", *group}});
        rows = rowsOf(q, 7);
    }
    ctx.reply(listReply(QStringLiteral("OUTS0004"), rows));
}

void goodsSearch(const Request& r, int part, RequestContext& ctx)
{
    Database& db = ctx.db();
    const QString value = r.field(part, 0).trimmed();
    const QString kind = r.field(part, 1).trimmed();
    const QString columns =
        QStringLiteral(R"(SELECT goods_srl, goods_name, standard_size, unit, system_stock, ea_barcode,
        ball_barcode, ball_in_ea, box_barcode, box_in_ea, standard_price, purchase_price, rack_col, rack_row FROM "goods" )");
    QString word;
    // Stays without a statement when the value cannot be searched for, such as an empty barcode or
    // a goods number that is no number. The isActive test below then skips the loop, and the reply
    // is the empty list.
    QSqlQuery q;
    bool byBarcode = false;
    if (kind == u"barcode") {
        word = kind;
        // An empty value must not be searched for: goodsUpdate stores an empty text for a missing
        // ball or box barcode, so the query would return every item stored that way.
        byBarcode = true;
        if (!value.isEmpty())
            q = db.select(
                columns +
                    QStringLiteral(
                        R"(WHERE ea_barcode = :vbarcode OR ball_barcode = :vbarcode OR box_barcode = :vbarcode
            ORDER BY goods_srl)"),
                {{"vbarcode", value}});
    } else if (kind == u"goodssrl") {
        // The word in the reply head is not always the kind that was asked: a search by goodssrl
        // answers "OUTS0007|STR", and any kind other than the two named ones is a name search and
        // answers "OUTS0007|goodsname".
        word = QStringLiteral("STR");
        if (const auto srl = integerOf(value))
            q = db.select(columns + QStringLiteral("WHERE goods_srl = :vgoodssrl ORDER BY goods_name"),
                          {{"vgoodssrl", *srl}});
    } else {
        word = QStringLiteral("goodsname");
        q = db.select(
            columns +
                QStringLiteral(R"(WHERE goods_name LIKE :vname ESCAPE '\' ORDER BY goods_name, goods_srl)"),
            {{"vname", Database::likePattern(value, false)}});
    }
    QStringList rows;
    // The indexes below follow the column list above: 6 is the ball barcode, 8 the box barcode, 12
    // and 13 the rack column and row. Moving a column means moving these numbers too.
    while (q.isActive() && q.next()) {
        QStringList fields;
        for (int i = 0; i < 14; ++i)
            fields << q.value(i).toString();
        // An empty rack place goes out as "x", the mark the PDA also uses for an empty field.
        for (int i : {12, 13})
            if (fields[i].trimmed().isEmpty())
                fields[i] = QStringLiteral("x");
        QString unit = QStringLiteral("ea");
        // Tells the device which packing was scanned. The box is tried before the ball, so a code
        // stored as both counts as "box"; a match on the single item's code, and every hit of the
        // other searches, stays "ea".
        if (byBarcode) {
            if (value == fields[8].trimmed())
                unit = QStringLiteral("box");
            else if (value == fields[6].trimmed())
                unit = QStringLiteral("ball");
        }
        // The unit is a fifteenth field, after the fourteen from the table.
        fields << unit;
        rows << wireRow(fields);
    }
    ctx.reply(listReply(QStringLiteral("OUTS0007|") + word, rows));
}

// The checks come in a fixed order, each with its own answer: goods number 0 is refused, a short
// part throws, a barcode already in use is refused with its number, and only then is the record
// written.
void goodsUpdate(const Request& r, int part, RequestContext& ctx)
{
    Database& db = ctx.db();
    auto f = [&](int i) { return r.field(part, i).trimmed(); };
    // Keys are 64-bit (an imported catalogue may number its goods so); counts and prices
    // below are read in the 32 bits of every device number.
    const qint64 goods = TextToInt64(f(0));
    if (goods == 0) {
        ctx.reply(QStringLiteral("OUTS0010^NO|0$"));
        return;
    }
    // Empty fields never arrive (the PDA writes "x"), so a short request lost some on
    // the way: it must not blank the record's stock, prices or barcodes.
    if (r.parts.value(part).size() < 14)
        throw DbError(QStringLiteral("goods update with missing fields"));
    // A barcode may belong to one goods item only, whichever packing it stands for there, so each
    // new code is compared with all three barcode columns. The item itself is left out, or saving
    // it unchanged would clash with its own codes.
    const QString conflictSql = QStringLiteral(R"(SELECT 1 FROM "goods" WHERE goods_srl <> :vgoodssrl
        AND (ea_barcode = :vbarcode OR ball_barcode = :vbarcode OR box_barcode = :vbarcode))");
    // Pairs of the field holding a barcode and the number reported for it: single item 1, ball 2,
    // box 3. A box code in field 10 that another item uses gives "OUTS0010^NO|3$". The first clash
    // ends the check.
    const std::pair<int, int> checks[] = {{7, 1}, {8, 2}, {10, 3}};
    for (auto [field, conflict] : checks) {
        const QString barcode = f(field);
        if (barcode == u"x")
            continue;
        // The query yields 1 for a clash; the "0" passed as the last argument stands for no row
        // found.
        if (db.QueryValue(conflictSql, {{"vgoodssrl", goods}, {"vbarcode", barcode}}, QStringLiteral("0")) !=
            u"0") {
            ctx.reply(QStringLiteral("OUTS0010^NO|") + QString::number(conflict) + u'$');
            return;
        }
    }
    // Turns the device's "x" back into an empty text for the columns it is used on, so the mark
    // does not end up in them.
    auto orEmpty = [&](int i) { return f(i) == u"x" ? QStringLiteral("") : f(i); };
    Transaction tx(db);
    // The row count tells whether the goods number exists, and the reply after the commit depends
    // on it.
    const int changed =
        db.ExecCommand(QStringLiteral(R"(UPDATE "goods" SET standard_size = :vsize, unit = :vunit,
        purchase_price = :vpurchase, standard_price = :vstandard, system_stock = :vstock, ea_barcode = :vea,
        ball_barcode = :vball, ball_in_ea = :vballin, box_barcode = :vbox, box_in_ea = :vboxin, rack_col = :vcol,
        rack_row = :vrow WHERE goods_srl = :vgoodssrl)"),
                       {{"vsize", orEmpty(2)},
                        {"vunit", orEmpty(3)},
                        {"vpurchase", TextToInt(f(4))},
                        {"vstandard", TextToInt(f(5))},
                        {"vstock", TextToInt(f(6))},
                        {"vea", f(7)},
                        {"vball", orEmpty(8)},
                        {"vballin", TextToInt(f(9))},
                        {"vbox", orEmpty(10)},
                        {"vboxin", TextToInt(f(11))},
                        {"vcol", QString::number(TextToInt(f(12)))},
                        {"vrow", QString::number(TextToInt(f(13)))},
                        {"vgoodssrl", goods}});
    tx.commit();
    // An unknown goods number is no update, as for number 0.
    ctx.reply(changed > 0 ? QStringLiteral("OUTS0010^OK|") + WireField(f(0)) + u'$'
                          : QStringLiteral("OUTS0010^NO|0$"));
}

// ---- orders and the outbound check ----

void takeOrder(const Request& r, RequestContext& ctx)
{
    // Header fields are 1 staff number, 2 partner, 3 sale type and 4 staff name; each body part is
    // one order line. Every throw in this function comes before the commit, so an order with one
    // bad line is not committed in part.
    Database& db = ctx.db();
    const QString partnerText = r.field(0, 2).trimmed();
    const std::optional<qint64> partner = integerOf(partnerText);
    if (!partner)
        throw NumberRangeError("order without a partner number");
    const qint64 staffSrl = TextToInt64(r.field(0, 1));
    const QString staffName = textValue(r.field(0, 4).trimmed());
    if (!WireTextReason(staffName).isEmpty())
        throw std::runtime_error("staff name a device cannot take");
    // Only 1 is kept as 1; any other value becomes type 0. The type also decides which open order
    // can be joined below.
    const qint64 saleType = TextToInt(r.field(0, 3)) == 1 ? 1 : 0;

    // Lines are read and checked before anything is written.
    struct Line
    {
        qint64 goods;
        QString name, size, unit, barcode;
        qint64 quantity, ballIn, boxIn, discount, detailNo;
    };
    QList<Line> lines;
    QList<qint64> goodsKeys;
    for (int p = 1; p <= r.bodyCount(); ++p) {
        auto f = [&](int i) { return textValue(r.field(p, i).trimmed()); };
        const std::optional<qint64> goods = integerOf(f(0));
        if (!goods)
            throw NumberRangeError("order line without a goods number");
        // The texts are stored and go out to devices again: none may cut a message there.
        for (int i : {1, 2, 3, 8})
            if (!WireTextReason(f(i)).isEmpty())
                throw std::runtime_error("order line text a device cannot take");
        // Fields 1, 2, 3 and 8 are the texts, 5 to 7 the quantity and the pack sizes, 9 the
        // discount and 10 the detail number. Field 4 is not read, and the price is looked up from
        // the database below.
        lines.append({*goods, f(1), f(2), f(3), f(8), TextToInt(f(5)), TextToInt(f(6)), TextToInt(f(7)),
                      TextToInt(f(9)), TextToInt(f(10))});
        goodsKeys << *goods;
    }

    Transaction tx(db);
    // Collects what the price lookup needs. The user level comes from the partner's record, but
    // the factory type is filled in later, from the order.
    PartnerPricing pricing;
    pricing.memberSrl = *partner;
    DeviceOrder order;
    {
        QSqlQuery q =
            db.select(QStringLiteral(R"(SELECT user_level, discount_check, factory_type FROM "member"
            WHERE member_srl = :vmembersrl)"),
                      {{"vmembersrl", *partner}});
        if (q.next()) {
            pricing.userLevel = q.value(0).toString();
            order.discountCheck = q.value(1).toString();
            order.factoryType = q.value(2).toString();
        }
        q.finish(); // read: the kept statement serves the next order
    }
    {
        QSqlQuery open = db.select(
            QStringLiteral(R"(SELECT regdate, regtime, sale_no, sale_type, discount_check, factory_type,
            sale_name FROM "sale_master_tmp" WHERE member_srl = :vmembersrl AND delivery_state < 2 AND order_type = 3
            AND sale_type = :vsaletype ORDER BY regdate, sale_no)") +
                // Held to the commit: an order sent to picking or saved by a window meanwhile
                // is not joined behind its back (PostgreSQL re-reads the row after the wait).
                (db.dialect() == Dialect::PostgreSQL ? QStringLiteral(" FOR UPDATE") : QString()),
            {{"vmembersrl", *partner}, {"vsaletype", saleType}});
        // When no open order is joined, the sale type is set before the new order is started. From
        // here on order.isNew decides between insert and update, how the total is checked and
        // which board call is made.
        if (!joinOpenOrder(db, order, open)) {
            order.saleType = saleType;
            startNewOrder(db, order);
        }
    }
    // Taken from the order only now, because joining an open order is handed the stored factory
    // type and may replace the partner's current one.
    pricing.factoryType = order.factoryType;
    const QHash<qint64, qint64> prices = PartnerPrices(db, pricing, goodsKeys);

    qint64 lineDiscount = 0;
    // Lines of one goods item become one row: the quantities add up, the rest is the last
    // line's, as if each had been stored in turn.
    QList<Line> rows;
    // Maps a goods number to its index in rows. Lines of 3 and 2 pieces of one item with discounts
    // 100 and 50 become one row of 5 pieces with discount 150, carrying the name, unit and barcode
    // of the second line.
    QHash<qint64, qsizetype> rowOf;
    for (const Line& line : lines) {
        if (order.name.isEmpty())
            order.name = line.name;
        // A discount comes off its own line: one below zero or above the line's amount
        // would move the partner's receivable by what no goods account for.
        if (line.discount < 0 ||
            line.discount > std::max(checkedMul(prices.value(line.goods), line.quantity), qint64(0)))
            throw NumberRangeError("line discount outside the line's amount");
        // By the check above, a line of 3 at price 1000 may carry a discount from 0 to 3000, and a
        // line with a negative quantity only 0. The sum therefore never falls from one line to the
        // next.
        lineDiscount = checkedAdd(lineDiscount, line.discount);
        addLineValue(order, line.goods, line.quantity, prices.value(line.goods));
        const auto at = rowOf.constFind(line.goods);
        // The merge is needed by the insert below: PostgreSQL rejects an ON CONFLICT update that
        // meets the same key twice in one statement, and the insert for a new order has no
        // conflict clause at all.
        if (at == rowOf.cend()) {
            rowOf.insert(line.goods, rows.size());
            rows.append(line);
        } else {
            Line& row = rows[*at];
            const qint64 quantity = checkedAdd(row.quantity, line.quantity);
            const qint64 discount = checkedAdd(row.discount, line.discount);
            row = line;
            row.quantity = quantity;
            row.discount = discount;
        }
    }
    // A line may lower what the open order holds (staff correcting an entry), never below
    // nothing: the partner's receivable would fall by goods that were never delivered.
    for (const Line& row : std::as_const(rows)) {
        // Runs after all lines are merged, so lines of -3 and 5 for one item are judged as 2,
        // whichever came first. An item without an entry in order.lines is read as a default
        // DeviceLine.
        const DeviceLine held = order.lines.value(row.goods);
        if (held.quantity < 0 || checkedAdd(held.delivered, row.quantity) < 0 ||
            checkedMul(held.quantity, held.price) < 0)
            throw NumberRangeError("order line below zero");
    }
    // All rows in a few statements; joining an order, each adds to a row already there.
    constexpr qsizetype kRowsPerStatement = 100;
    // 250 rows go out as statements of 100, 100 and 50, all inside the same transaction.
    for (qsizetype from = 0; from < rows.size(); from += kRowsPerStatement) {
        QStringList values;
        // These values are the same for every row of the statement and are bound once; only the
        // names starting with "vl" belong to a single row.
        Params params{{"vregdate", order.regdate},   {"vregtime", order.regtime}, {"vsaleno", order.saleNo},
                      {"vsaletype", order.saleType}, {"vofficemansrl", staffSrl}, {"vmanname", staffName}};
        for (qsizetype i = from; i < std::min(rows.size(), from + kRowsPerStatement); ++i) {
            const Line& line = rows[i];
            // Numbered from the start of the batch, not of the order: row 100 is ":vl0_" again in
            // the second statement. Full batches so share one statement text.
            const QString p = QStringLiteral(":vl%1_").arg(i - from);
            // For the first row "%1g" becomes ":vl0_g". The placeholders must follow the column
            // list of the insert; quantity and price appear twice because a new line starts with
            // its delivery values equal to its order values.
            values << QStringLiteral(
                          "(:vregdate, :vregtime, :vsaleno, %1g, %1b, %1n, %1s, %1u, %1bi, %1bx, %1q, %1q, "
                          "%1p, %1p, 0, %1d, :vsaletype, :vofficemansrl, :vmanname, %1dc)")
                          .arg(p);
            // Parameter keys carry no colon, so the first character of the prefix is dropped.
            const QString k = p.mid(1);
            params.insert(k + u'g', line.goods);
            params.insert(k + u'b', line.barcode);
            params.insert(k + u'n', line.name);
            params.insert(k + u's', line.size);
            params.insert(k + u'u', line.unit);
            params.insert(k + QStringLiteral("bi"), line.ballIn);
            params.insert(k + QStringLiteral("bx"), line.boxIn);
            params.insert(k + u'q', line.quantity);
            params.insert(k + u'p', prices.value(line.goods));
            params.insert(k + u'd', line.detailNo);
            params.insert(k + QStringLiteral("dc"), line.discount);
        }
        // When the item is already on a joined order, quantities and discount are added and
        // everything else is overwritten: 10 pieces held and a row of -2 leave 8, at the current
        // price and with the delivery state back at 0.
        db.ExecCommand(
            QStringLiteral(R"(INSERT INTO "sale_detail_tmp" (regdate, regtime, sale_no, goods_srl, ea_barcode,
            goods_name, standard_size, unit, ball_in_ea, box_in_ea, order_quantity, delivery_quantity, order_price,
            delivery_price, delivery_state, detail_no, sale_type, officeman_srl, man_name, discount_price) VALUES )") +
                values.join(u',') +
                // A new order has no lines yet: a row already there fails the order.
                (order.isNew ? QString()
                             : QStringLiteral(R"( ON CONFLICT (regdate, sale_no, goods_srl) DO UPDATE SET
            ea_barcode = excluded.ea_barcode, goods_name = excluded.goods_name,
            standard_size = excluded.standard_size, unit = excluded.unit, ball_in_ea = excluded.ball_in_ea,
            box_in_ea = excluded.box_in_ea,
            order_quantity = "sale_detail_tmp".order_quantity + excluded.order_quantity,
            delivery_quantity = "sale_detail_tmp".delivery_quantity + excluded.delivery_quantity,
            order_price = excluded.order_price, delivery_price = excluded.delivery_price, delivery_state = 0,
            detail_no = excluded.detail_no, sale_type = excluded.sale_type,
            officeman_srl = excluded.officeman_srl, man_name = excluded.man_name,
            discount_price = "sale_detail_tmp".discount_price + excluded.discount_price)")),
            params);
    }

    // The change to the order's total: a line total of 30000 with discounts of 1000 and an old
    // total of 20000 gives 9000. A joined order may have a negative change, so its limit is
    // checked on the stored total after the update.
    const qint64 delta = checkedAdd(checkedAdd(order.lineTotal, -lineDiscount), -order.oldTotal);
    if (order.isNew && delta < 0)
        throw NumberRangeError("order total below zero");
    // Serves both statements below, but vprice means different things in them: the insert stores
    // it as the price, the update adds it to the price already there.
    const Params master{{"vregdate", order.regdate},
                        {"vregtime", order.regtime},
                        {"vsaleno", order.saleNo},
                        {"vname", finalOrderName(order)},
                        {"vmembersrl", *partner},
                        {"vprice", delta},
                        {"vsaletype", order.saleType},
                        {"vcheck", textValue(order.discountCheck)},
                        {"vfactory", textValue(order.factoryType)},
                        {"vofficemansrl", staffSrl},
                        {"vmanname", staffName}};
    if (order.isNew) {
        db.ExecCommand(
            QStringLiteral(R"(INSERT INTO "sale_master_tmp" (regdate, regtime, sale_no, sale_name, member_srl,
            sale_price, discount_price, delivery_state, sale_type, order_type, discount_check, factory_type, order_mansrl,
            order_manname) VALUES (:vregdate, :vregtime, :vsaleno, :vname, :vmembersrl, :vprice, 0, 1, :vsaletype, 3,
            :vcheck, :vfactory, :vofficemansrl, :vmanname))"),
            master);
        // Recorded before the commit, on the same database as the order row it belongs to.
        RecordSaleNo(db, {order.regdate, order.regtime, order.saleNo});
    } else {
        db.ExecCommand(
            QStringLiteral(
                R"(UPDATE "sale_master_tmp" SET sale_name = :vname, sale_price = sale_price + :vprice,
            discount_price = 0, delivery_state = 1, sale_type = :vsaletype, discount_check = :vcheck,
            factory_type = :vfactory, order_mansrl = :vofficemansrl, order_manname = :vmanname
            WHERE regdate = :vregdate AND sale_no = :vsaleno)"),
            master);
        // Lowered lines must not take the order below nothing with the discounts it holds.
        if (TextToInt64(db.QueryValue(QStringLiteral(R"(SELECT sale_price FROM "sale_master_tmp"
            WHERE regdate = :vregdate AND sale_no = :vsaleno)"),
                                      {{"vregdate", order.regdate}, {"vsaleno", order.saleNo}},
                                      QStringLiteral("0"))) < 0)
            throw NumberRangeError("order total below zero");
    }
    // The reply and the board calls come after this, so the device hears OK and the board is told
    // of the order only once it is stored.
    tx.commit();

    ctx.reply(QStringLiteral("OUTS0005|") + WireField(partnerText) + QStringLiteral("^OK$"));
    if (order.isNew)
        ctx.board().MasterRowAdd2(order.regdate, order.saleNo);
    else
        ctx.board().MasterRowReLoad2(order.regdate, order.saleNo);
}

void deliveredOrder(const Request& r, int part, RequestContext& ctx)
{
    Database& db = ctx.db();
    const QString notFound = QStringLiteral("OUTS0006|NO|0|0|0|0^NO$");
    QSqlQuery q;
    // The part names either one order by its scanned code or a partner, whose latest delivered
    // order is taken. A partner text that is no number leaves the query without a statement, which
    // the test below answers as not found.
    if (r.field(part, 1).trimmed() == u"saleno") {
        const ScannedOrder code = orderCodeOf(r.field(part, 0));
        q = db.select(QStringLiteral(R"(SELECT regdate, sale_no, member_srl FROM "sale_master"
            WHERE delivery_state = 3 AND sale_no = :vsaleno AND regdate = :vregdate)"),
                      {{"vsaleno", code.saleNo}, {"vregdate", code.regdate}});
    } else if (const auto partner = integerOf(r.field(part, 0))) {
        q = db.select(QStringLiteral(R"(SELECT regdate, sale_no, member_srl FROM "sale_master"
            WHERE delivery_state = 3 AND member_srl = :vmembersrl ORDER BY regdate DESC, sale_no DESC LIMIT 1)"),
                      {{"vmembersrl", *partner}});
    }
    if (!q.isActive() || !q.next()) {
        ctx.reply(notFound);
        return;
    }
    // The three values are copied out before finish, after which the query has no row to read
    // from.
    const QString regdate = q.value(0).toString();
    const qint64 saleNo = q.value(1).toLongLong();
    const qint64 memberSrl = q.value(2).toLongLong();
    q.finish();
    QSqlQuery m = db.select(
        QStringLiteral(R"(SELECT member_srl, user_company, user_tel, total_tab, user_level FROM "member"
        WHERE member_srl = :vmembersrl)"),
        {{"vmembersrl", memberSrl}});
    const QStringList member = rowsOf(m, 5);
    if (member.isEmpty()) {
        ctx.reply(notFound);
        return;
    }
    // Only lines still unchecked are listed: markChecked sets check_state to 2, so a second look
    // at the order shows what is left. The left join keeps a line whose goods record is gone; its
    // ball and box barcodes are then null and go out as "x".
    QSqlQuery d = db.select(
        QStringLiteral(R"(SELECT d.goods_srl, d.goods_name, d.delivery_quantity, d.box_in_ea, d.ball_in_ea,
        d.delivery_price, d.ea_barcode, g.ball_barcode, g.box_barcode
        FROM "sale_detail" d LEFT JOIN "goods" g ON g.goods_srl = d.goods_srl
        WHERE d.regdate = :vregdate AND d.sale_no = :vsaleno AND d.check_state = 0
        ORDER BY d.detail_no, d.goods_srl)"),
        {{"vregdate", regdate}, {"vsaleno", saleNo}});
    QStringList lines;
    while (d.next()) {
        QStringList fields;
        for (int i = 0; i < 9; ++i)
            fields << d.value(i).toString();
        for (int i : {7, 8})
            if (fields[i].trimmed().isEmpty())
                fields[i] = QStringLiteral("x");
        lines << wireRow(fields);
    }
    // An order whose lines are all checked is still found: its partner row is followed by "OK"
    // instead of lines, which the device can tell from the "NO" of an unknown order.
    ctx.reply(QStringLiteral("OUTS0006|") + member.first() + u'^' +
              (lines.isEmpty() ? QStringLiteral("OK") : lines.join(u'^')) + u'$');
}

void markChecked(const Request& r, int part, RequestContext& ctx)
{
    // The order code sits in the header and holds for every body part; each part names one goods
    // item of that order.
    const ScannedOrder code = orderCodeOf(r.field(0, 2));
    const QString goodsText = r.field(part, 0).trimmed();
    const std::optional<qint64> goods = integerOf(goodsText);
    if (!goods)
        throw NumberRangeError("check without a goods number");
    // Sets a fixed state and counts nothing, so repeating a check leaves the line as it was and
    // gets the same reply.
    ctx.db().ExecCommand(QStringLiteral(R"(UPDATE "sale_detail" SET check_state = 2
        WHERE regdate = :vregdate AND sale_no = :vsaleno AND goods_srl = :vgoodssrl)"),
                         {{"vregdate", code.regdate}, {"vsaleno", code.saleNo}, {"vgoodssrl", *goods}});
    ctx.reply(QStringLiteral("OUTS0012|") + WireField(r.field(0, 3).trimmed()) + u'^' + WireField(goodsText) +
              u'$');
}

} // namespace

// The login itself and OUTPS0000, which is answered with a fixed OK and touches no data.
bool PdaProtocol::isOpenRequest(const QString& code) const
{
    return code == u"OUTPS0000" || code == u"OUTPS0001";
}

int PdaProtocol::identityField(const QString&) const
{
    return 1;
}

// A failed order names the partner just as a stored one does, so the device can match the answer
// to its order. A failed goods update answers "E", which cannot be mistaken for the digits 0 to 3
// that goodsUpdate sends.
QString PdaProtocol::failureReply(const Request& request) const
{
    const QString code = request.code();
    if (code == u"OUTPS0005")
        return QStringLiteral("OUTS0005|") + WireField(request.header().value(2).trimmed()) +
               QStringLiteral("^NO$");
    if (code == u"OUTPS0010")
        return QStringLiteral("OUTS0010^NO|E$");
    return Protocol::failureReply(request);
}

// The counts are the highest index read plus one: takeOrder reads header fields up to 4 and line
// fields up to 10, hence 5 and 11. Part 0 asks for the header, any other part for a body part, and
// a code not listed gives 0.
int PdaProtocol::fieldsRead(const QString& code, int part) const
{
    // code -> {header fields, fields of each body part}; a partner search reads its text
    // field only when field 0 names no partner, and fails there without it.
    static const QHash<QString, std::pair<int, int>> read{
        {QStringLiteral("OUTPS0001"), {1, 1}},  {QStringLiteral("OUTPS0003"), {2, 1}},
        {QStringLiteral("OUTPS0004"), {2, 1}},  {QStringLiteral("OUTPS0005"), {5, 11}},
        {QStringLiteral("OUTPS0006"), {2, 2}},  {QStringLiteral("OUTPS0007"), {2, 2}},
        {QStringLiteral("OUTPS0010"), {2, 14}}, {QStringLiteral("OUTPS0011"), {2, 4}},
        {QStringLiteral("OUTPS0012"), {4, 1}}};
    const auto it = read.constFind(code);
    return it == read.cend() ? 0 : part == 0 ? it->first : it->second;
}

// Orders, logins and partner searches take the whole request, because their parts belong together
// or are answered later; they must be picked out before the loop, which treats each part alone.
void PdaProtocol::handle(const Request& request, RequestContext& context)
{
    const QString code = request.code();
    if (code == u"OUTPS0005") {
        takeOrder(request, context);
        return;
    }
    // These two codes are accepted without any reply, even when they carry body parts.
    if (code == u"OUTPS0008" || code == u"OUTPS0009")
        return;
    if (code == u"OUTPS0001") {
        login(request, 1, context);
        return;
    }
    if (code == u"OUTPS0003") {
        // Without a body there is nothing to search for, so no reading task is started and nothing
        // is sent.
        if (request.bodyCount() > 0)
            partnerSearch(request, context);
        return;
    }
    // Every other request answers each body part by itself; a header alone gets nothing.
    for (int part = 1; part <= request.bodyCount(); ++part) {
        if (code == u"OUTPS0000")
            context.reply(QStringLiteral("OUTS0000^OK$"));
        else if (code == u"OUTPS0002")
            partnerGroups(context);
        else if (code == u"OUTPS0004")
            groupPartners(request, part, context);
        else if (code == u"OUTPS0006")
            deliveredOrder(request, part, context);
        else if (code == u"OUTPS0007")
            goodsSearch(request, part, context);
        else if (code == u"OUTPS0010")
            goodsUpdate(request, part, context);
        else if (code == u"OUTPS0011")
            context.reply(QStringLiteral("OUTS0011^OK|") +
                          QString::number(TextToInt(request.field(part, 3))) + u'$');
        else if (code == u"OUTPS0012")
            markChecked(request, part, context);
        else
            context.reply(QStringLiteral("ERROR9999^OK$"));
    }
}

} // namespace velmora
