/*
 * Serves the partners' ordering app: handle picks a path by request code, and the paths end in a
 * reply on the request's context. A login loads the member row by telephone and checks the
 * password, at once or through ctx.slow; an unknown telephone becomes a sign-up, which passes the
 * shared limits, has its password hashed and is stored under a key lock, or turns back into a
 * login if the telephone was taken meanwhile. A successful login sets the connection's identity,
 * the telephone that goods and order requests carry in header field 1. Orders are priced and
 * written in one transaction, committed before the app and the board hear of them.
 */
#include "link/smart_order_protocol.h"

#include "board/order_board_listener.h"
#include "core/database.h"
#include "core/password.h"
#include "core/station.h"
#include "core/text.h"
#include "core/wire_text.h"
#include "link/device_order.h"
#include "orders/price_rule.h"
#include "orders/sale_numbering.h"

#include <QHash>

namespace velmora {

namespace {

// The partner a login names, as read before its password is checked.
struct AppLogin
{
    // Key of the matched row, used by the rehash to update that row and no other with the same
    // telephone.
    qint64 srl = 0;
    QString tel, password;
    QString stored; // user_password as stored (the rehash replaces only this text)
    // Trimmed user_allow; loggedIn holds the partner back when it is exactly "N".
    QString allow;
    // The seven texts from user_company to user_apt in the order selected, sent back as one row on
    // success.
    QStringList address;
};

// One refusal for a wrong password, a login without telephone or password, an unusable text and a
// sign-up over a limit, so the app cannot tell these apart.
const QString kLoginNo = QStringLiteral("SMPOS0001^NO$");

// Last step of a login whose password matched. It sets the identity only for a partner that is not
// held back, so one still waiting for approval gets the shop's telephone to call and no identity
// for goods or orders.
void loggedIn(const AppLogin& login, RequestContext& ctx)
{
    if (login.allow == u"N") {
        ctx.reply(QStringLiteral("SMPOS0001^ALLOW|") + WireField(ctx.station().ShopTel) + u'$');
        return;
    }
    // Must stay the telephone exactly as login.tel holds it, because identityMatches compares the
    // header's field with this text character by character.
    ctx.connection().identity = login.tel;
    ctx.reply(QStringLiteral("SMPOS0001^OK|") + wireRow(login.address) + QStringLiteral("|$"));
}

// Both the quick and the slow password check end here. The attempt is reported to the context as
// failed or succeeded before approval is looked at, so a right password counts as a success even
// for a partner still held back.
void passwordChecked(const AppLogin& login, const PasswordCheck& check, RequestContext& ctx)
{
    if (!check.match) {
        ctx.loginFailed();
        ctx.reply(kLoginNo);
        return;
    }
    ctx.loginSucceeded();
    if (!check.needsRehash) {
        loggedIn(login, ctx);
        return;
    }
    // The password matched but its stored form is due for renewal. The reply waits until the new
    // hash has been written, and the login goes on even when the UPDATE finds no row because the
    // stored text has changed. Both lambdas hold copies, since this function's references may be
    // gone when they run.
    ctx.slow<QString>([password = login.password] { return hashPassword(password); },
                      [login](QString hash, RequestContext& c) {
                          Database& db = c.db();
                          Transaction tx(db);
                          // Only when nobody changed the password meanwhile.
                          db.ExecCommand(
                              QStringLiteral(R"(UPDATE "member" SET user_password = :vpassword
                                                          WHERE member_srl = :vmembersrl AND user_password = :vold)"),
                              {{"vpassword", hash}, {"vmembersrl", login.srl}, {"vold", login.stored}});
                          tx.commit();
                          loggedIn(login, c);
                      });
}

// Partners signed up and not yet approved, the figure held against maxWaiting. The filter fits the
// rows storeSignUp inserts (type 2, 'N', level 80), so a new sign-up raises the count at once. A
// row with a NULL user_level is not counted, as the comparison is then not true.
qint64 waitingSignUps(Database& db)
{
    return db
        .QueryValue(
            QStringLiteral(
                R"(SELECT COUNT(*) FROM "member" WHERE user_type = 2 AND user_allow = 'N' AND user_level <> 255)"),
            {})
        .toLongLong();
}

// Declared ahead because the calls form a ring: loginOrSignUp calls signUp, which leads to
// storeSignUp, which may go back to loginOrSignUp.
void loginOrSignUp(const Request& r, RequestContext& ctx, SignUpLimits& limits);

// The new partner's row, with the password hashed by now.
void storeSignUp(const Request& r, const QString& hash, RequestContext& ctx, SignUpLimits& limits)
{
    Database& db = ctx.db();
    // Fields of the first body part: 0 telephone, 1 password, 2 name, 3 to 8 address. The password
    // is not read again here, as only its hash is stored.
    auto f = [&](int i) { return textValue(r.field(1, i).trimmed()); };
    const QString tel = f(0);
    {
        Transaction tx(db);
        // Held to the end, so the look-up, the waiting count and the insert are one step for
        // every workstation and hub.
        db.lockKey(QStringLiteral("member.member_srl"));
        // Asked again under the lock, since the look-up in loginOrSignUp was made before the hash
        // was computed and another request may have stored the telephone in that time.
        const bool taken =
            !db.QueryValue(QStringLiteral(R"(SELECT member_srl FROM "member" WHERE user_tel = :vtel)"),
                           {{"vtel", tel}})
                 .isEmpty();
        if (!taken) {
            // The check in signUp ran without the lock. With a cap of 200 and 199 waiting, two
            // sign-ups can both pass it; the first to get here makes it 200 and the second is
            // refused.
            if (waitingSignUps(db) >= limits.policy().maxWaiting) {
                // Nothing has been written; this ends the transaction before the notice and the
                // reply go out.
                tx.commit();
                if (limits.waitingFull())
                    ctx.notice(QStringLiteral(
                                   "%1 sign-ups wait for approval: the ordering app's sign-ups are refused "
                                   "until the office approves or deletes some (told once an hour)")
                                   .arg(limits.policy().maxWaiting));
                ctx.reply(kLoginNo);
                return;
            }
            // Taken while the key lock is held, so that two sign-ups do not arrive at the same
            // serial.
            const qint64 srl = db.NextSerial(QStringLiteral("member"), QStringLiteral("member_srl"));
            const ServerStamp now = db.ServerDateTime();
            // The telephone fills user_id, user_tel and user_id_tmp, and the name fills both
            // user_name and user_company. Level 80 and factory type 'N' are the values
            // partnerByTel also gives a telephone it does not know.
            db.ExecCommand(
                QStringLiteral(
                    R"(INSERT INTO "member" (member_srl, user_id, user_password, email_address, user_name,
            user_tel, user_hp, allow_mailling, allow_message, user_company, user_income, user_zipcode, user_sido,
            user_gugun, user_dong, user_ri, user_bunji, user_apt, regdate, regtime, user_type, user_allow, user_level,
            user_group, factory_type, monday_week, tuesday_week, wednesday_week, thursday_week, friday_week,
            saturday_week, sunday_week, user_regtype, user_id_tmp, manager)
            VALUES (:vmembersrl, :vtel, :vpassword, '', :vname, :vtel, '', 'N', 'N', :vname, '', '', :vsido, :vgugun,
            :vdong, :vri, :vbunji, :vapt, :vregdate, :vregtime, 2, 'N', 80, 0, 'N', 0, 0, 0, 0, 0, 0, 0, 0, :vtel, 0))"),
                {{"vmembersrl", srl},
                 {"vtel", tel},
                 {"vpassword", hash},
                 {"vname", f(2)},
                 {"vsido", f(3)},
                 {"vgugun", f(4)},
                 {"vdong", f(5)},
                 {"vri", f(6)},
                 {"vbunji", f(7)},
                 {"vapt", f(8)},
                 {"vregdate", now.date},
                 {"vregtime", now.time}});
            tx.commit();
            // Sent after the commit, so the app is not told of a partner whose row failed to be
            // stored.
            ctx.reply(QStringLiteral("SMPOS0001^NEW|") + WireField(ctx.station().ShopTel) + u'$');
            return;
        }
    }
    // The telephone signed up meanwhile (the same app twice, another hub): a login now.
    loginOrSignUp(r, ctx, limits);
}

// Runs the refusals that cost little before the password hash. The order matters: unusable texts
// are turned away before admit and use up no sign-up, whereas one refused later by the waiting cap
// has already been counted for its address.
void signUp(const Request& r, RequestContext& ctx, SignUpLimits& limits)
{
    auto f = [&](int i) { return textValue(r.field(1, i).trimmed()); };
    // The new partner's texts go out to the PDAs and the picking system later on.
    for (int i = 0; i <= 8; ++i)
        if (i != 1 && !WireTextReason(f(i)).isEmpty()) {
            // The password, field 1, is left out of this test because it is hashed and not sent on
            // to the devices.
            ctx.reply(kLoginNo);
            return;
        }
    // Text for the notices only; the limits are given the address itself.
    const QString address = ctx.connection().address.toString();
    const SignUpLimits::Outcome outcome = limits.admit(ctx.connection().address);
    if (outcome.verdict == SignUpLimits::Verdict::AddressLimit) {
        // The refusal goes out each time, but the office is told only of the first in a window, so
        // a repeating sender does not fill its notices.
        if (outcome.tell)
            ctx.notice(
                QStringLiteral("%1 ordering app sign-ups from %2 within an hour: its sign-ups are refused "
                               "(told once an hour)")
                    .arg(limits.policy().perAddress)
                    .arg(address));
        ctx.reply(kLoginNo);
        return;
    }
    if (outcome.verdict == SignUpLimits::Verdict::HubLimit) {
        if (outcome.tell)
            ctx.notice(
                QStringLiteral("%1 ordering app sign-ups within an hour: further sign-ups are refused, the "
                               "latest from %2 (told once an hour)")
                    .arg(limits.policy().hubWide)
                    .arg(address));
        ctx.reply(kLoginNo);
        return;
    }
    // Without a hash to pay for while the office has enough to approve.
    if (waitingSignUps(ctx.db()) >= limits.policy().maxWaiting) {
        if (limits.waitingFull())
            ctx.notice(
                QStringLiteral("%1 sign-ups wait for approval: the ordering app's sign-ups are refused until "
                               "the office approves or deletes some (told once an hour)")
                    .arg(limits.policy().maxWaiting));
        ctx.reply(kLoginNo);
        return;
    }
    // The limits live with the protocol, which outlives the requests it serves.
    SignUpLimits* shared = &limits;
    // The request is captured by value and the continuation uses the context it is handed, because
    // ctx belongs to a call that has returned by then. storeSignUp repeats the look-up and the
    // waiting count for whatever changed during the hash.
    ctx.slow<QString>([password = f(1)] { return hashPassword(password); },
                      [r, shared](QString hash, RequestContext& c) { storeSignUp(r, hash, c, *shared); });
}

// Decides between login and sign-up by whether the telephone has a member row; the app sends the
// same request for both. storeSignUp also enters here when it loses a race, and the telephone is
// then found and the password checked against the row that won.
void loginOrSignUp(const Request& r, RequestContext& ctx, SignUpLimits& limits)
{
    Database& db = ctx.db();
    auto f = [&](int i) { return textValue(r.field(1, i).trimmed()); };
    AppLogin login;
    login.tel = f(0);
    login.password = f(1);
    // Without a telephone or a password there is nobody to log in or sign up.
    if (login.tel.isEmpty() || login.password.isEmpty() || !ctx.mayTryLogin(0)) {
        ctx.reply(kLoginNo);
        return;
    }
    // Should several rows share a telephone, the lowest member_srl is taken. partnerByTel sorts
    // the same way, so the partner that logs in is also the one whose prices and orders are used
    // later.
    QSqlQuery q =
        db.select(QStringLiteral(R"(SELECT member_srl, user_password, user_allow, user_company, user_sido,
        user_gugun, user_dong, user_ri, user_bunji, user_apt FROM "member" WHERE user_tel = :vtel ORDER BY member_srl)"),
                  {{"vtel", login.tel}});
    if (!q.next()) {
        q.finish();
        signUp(r, ctx, limits);
        return;
    }
    login.srl = q.value(0).toLongLong();
    // Kept untrimmed because the rehash compares it with the column; the password check below
    // works on a trimmed copy.
    login.stored = q.value(1).toString();
    login.allow = q.value(2).toString().trimmed();
    for (int i = 3; i <= 9; ++i)
        login.address << q.value(i).toString();
    q.finish();
    const QString stored = login.stored.trimmed();
    // An empty result means the stored form cannot be judged quickly, and the check goes through
    // ctx.slow instead. Either way passwordChecked does the rest.
    if (const std::optional<PasswordCheck> quick = quickPasswordCheck(stored, login.password)) {
        passwordChecked(login, *quick, ctx);
        return;
    }
    ctx.slow<PasswordCheck>(
        [stored, password = login.password] { return checkPassword(stored, password); },
        [login](PasswordCheck check, RequestContext& c) { passwordChecked(login, check, c); });
}

struct Partner
{
    bool found = false;
    PartnerPricing pricing;
    QString discountCheck;
};

// Trims the telephone as the login does, so both look for the same stored text.
Partner partnerByTel(Database& db, const QString& tel)
{
    Partner p;
    QSqlQuery q =
        db.select(QStringLiteral(R"(SELECT member_srl, user_level, factory_type, discount_check FROM "member"
        WHERE user_tel = :vtel ORDER BY member_srl)"),
                  {{"vtel", textValue(tel.trimmed())}});
    if (q.next()) {
        p.found = true;
        p.pricing.memberSrl = q.value(0).toLongLong();
        p.pricing.userLevel = q.value(1).toString();
        p.pricing.factoryType = q.value(2).toString();
        p.discountCheck = q.value(3).toString();
    } else {
        p.pricing.userLevel = QStringLiteral("80");
        p.pricing.factoryType = QStringLiteral("N");
    }
    return p;
}

// Keeps the ASCII digits only: "880-1234 5" becomes "88012345". QChar::isDigit would also let
// digits of other scripts through, which a stored barcode in plain digits would not match.
QString digitsOf(const QString& s)
{
    QString r;
    for (QChar c : s)
        if (c >= u'0' && c <= u'9')
            r += c;
    return r;
}

// The goods list reply; reads only (a pool thread may run it on a connection of its own).
QString goodsListReply(const Request& r, Database& db)
{
    const Partner partner = partnerByTel(db, r.field(0, 1));
    const QString kind = r.field(1, 0).trimmed();
    // "new" and "event" need no value; the other kinds fail without one.
    auto value = [&r] { return r.field(1, 1).trimmed(); };
    // Used twice, in the goods query and in PartnerPricesWhere, so it must name its columns
    // through the alias g and bind its values by name.
    QString condition;
    Params params;
    if (kind == u"goods_srl") {
        condition = QStringLiteral("g.goods_srl = :vgoodssrl");
        params.insert(QStringLiteral("vgoodssrl"), TextToInt64(value()));
    } else if (kind == u"barcode") {
        // No digits names no barcode (and must not match the goods without one).
        const QString barcode = digitsOf(value());
        // The parentheses around the ORs are needed: sale_stop is put in front with AND below,
        // which would otherwise bind to the first barcode alone.
        condition = barcode.isEmpty() ? QStringLiteral("1 = 0")
                                      : QStringLiteral("(g.ea_barcode = :vbarcode OR g.ball_barcode = "
                                                       ":vbarcode OR g.box_barcode = :vbarcode)");
        params.insert(QStringLiteral("vbarcode"), barcode);
    } else if (kind == u"new") {
        condition = QStringLiteral("g.type_new = 1");
    } else if (kind == u"event") {
        condition = QStringLiteral("g.type_event = 1");
    } else {
        // Any kind not named above ends up here as a search by name, so an unknown kind is not
        // refused. The value is bound as a pattern with the backslash as escape character.
        condition = QStringLiteral(R"(g.goods_name LIKE :vname ESCAPE '\')");
        params.insert(QStringLiteral("vname"), Database::likePattern(value(), false));
    }
    // Goods are listed when sale_stop is 'Y', whatever the column's name suggests.
    condition = QStringLiteral("g.sale_stop = 'Y' AND ") + condition;
    QSqlQuery q =
        db.select(QStringLiteral(R"(SELECT goods_srl, goods_name, unit, ea_barcode, ball_in_ea, box_in_ea,
        delivery_unit, delivery_ea FROM "goods" g WHERE )") +
                      condition + QStringLiteral(" ORDER BY g.goods_name, g.goods_srl"),
                  params);
    // Runs parallel to rows: keys[i] is the goods number of rows[i], by which its price is found
    // below.
    QList<qint64> keys;
    QList<QStringList> rows;
    while (q.next()) {
        keys << q.value(0).toLongLong();
        QStringList fields;
        for (int i = 0; i < 8; ++i)
            fields << q.value(i).toString();
        rows << fields;
    }
    q.finish();
    if (rows.isEmpty())
        return QStringLiteral("SMPOS0002|0^NO$");
    // One pricing statement over the same selection, however many goods it lists.
    const QHash<qint64, qint64> prices = partner.pricing.memberSrl > 0
                                             ? PartnerPricesWhere(db, partner.pricing, condition, params)
                                             : QHash<qint64, qint64>();
    QString reply = QStringLiteral("SMPOS0002|") + QString::number(rows.size());
    reply.reserve(rows.size() * 80);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QStringList& fields = rows[i];
        // The price goes between name and unit, giving nine fields per goods item. A goods item
        // missing from prices, or any list for an unknown partner, shows 0 here; takeAppOrder
        // refuses both cases.
        fields.insert(2, QString::number(prices.value(keys[i])));
        reply += u'^' + wireRow(fields);
    }
    return reply + u'$';
}

// A list of thousands of goods takes longer than the other devices may wait.
void goodsList(const Request& r, RequestContext& ctx)
{
    // The reader must use the db it is handed, not ctx.db(), as it may run on another thread.
    ctx.slowRead<QString>([r](Database& db) { return goodsListReply(r, db); },
                          [](QString reply, RequestContext& c) { c.reply(reply); });
}

// Reads all lines first, then in one transaction finds the partner, joins or starts its order,
// prices the goods, writes the lines and finally the order row. A bad line, unknown partner,
// unknown goods item or missing price throws before the commit, so an order is taken whole or not
// at all.
void takeAppOrder(const Request& r, RequestContext& ctx)
{
    Database& db = ctx.db();
    struct Line
    {
        // Counts as the app sends them, in fields 1 to 3; they become pieces only once the goods
        // row gives the pack sizes.
        qint64 goods, cases, packs, pieces;
    };
    QList<Line> lines;
    QList<qint64> goodsKeys;
    // Part 0 is the header, so the order lines start at part 1.
    for (int p = 1; p <= r.bodyCount(); ++p) {
        bool ok = false;
        const qint64 goods = r.field(p, 0).trimmed().toLongLong(&ok);
        if (!ok)
            throw NumberRangeError("order line without a goods number");
        const Line line{goods, TextToInt(r.field(p, 1)), TextToInt(r.field(p, 2)), TextToInt(r.field(p, 3))};
        // The partner orders for itself: a negative count would lower its own order.
        if (line.cases < 0 || line.packs < 0 || line.pieces < 0)
            throw NumberRangeError("negative count in an app order");
        lines.append(line);
        goodsKeys << goods;
    }

    Transaction tx(db);
    Partner partner = partnerByTel(db, r.field(0, 1));
    if (!partner.found)
        throw DbError(QStringLiteral("order from an unregistered telephone"));
    // Starts with the partner's own terms; joinOpenOrder is handed those of the open order along
    // with its row.
    DeviceOrder order;
    order.discountCheck = partner.discountCheck;
    order.factoryType = partner.pricing.factoryType;
    {
        // The oldest open order comes first. New orders are stored below with delivery_state 1 and
        // sale_type 0, so the partner's next request finds them here; state 2 means in picking and
        // is not joined.
        QSqlQuery open = db.select(
            QStringLiteral(R"(SELECT regdate, regtime, sale_no, sale_type, discount_check, factory_type,
            sale_name FROM "sale_master_tmp" WHERE member_srl = :vmembersrl AND delivery_state < 2 AND sale_type = 0
            ORDER BY regdate, sale_no)") +
                // Held to the commit: an order sent to picking or saved by a window meanwhile
                // is not joined behind its back (PostgreSQL re-reads the row after the wait).
                (db.dialect() == Dialect::PostgreSQL ? QStringLiteral(" FOR UPDATE") : QString()),
            {{"vmembersrl", partner.pricing.memberSrl}});
        if (!joinOpenOrder(db, order, open))
            startNewOrder(db, order);
    }
    // Lines are priced by the factory type the order ended up with, which may differ from the
    // partner's present one when an open order was joined.
    partner.pricing.factoryType = order.factoryType;
    QSet<qint64> unpriced;
    const QHash<qint64, qint64> prices = PartnerPrices(db, partner.pricing, goodsKeys, &unpriced);
    // A goods item without its price row cannot be sold at all, not given away at 0.
    if (!unpriced.isEmpty())
        throw DbError(QStringLiteral("order line for a goods item without a price row"));

    // The columns asked for start at index 1 of each row: goods_name is at(1), ball_in_ea at(5),
    // box_in_ea at(6). Changing this list shifts the indexes used below.
    const QHash<qint64, QVariantList> goods =
        goodsRows(db,
                  QStringLiteral("goods_name, ea_barcode, standard_size, unit, ball_in_ea, box_in_ea, "
                                 "delivery_unit, delivery_ea"),
                  goodsKeys);

    for (qsizetype j = 0; j < lines.size(); ++j) {
        const Line& line = lines[j];
        const auto g = goods.constFind(line.goods);
        if (g == goods.cend())
            throw DbError(QStringLiteral("order line for an unknown goods item"));
        const QString name = textValue(g->at(1).toString());
        const qint64 ballIn = g->at(5).toLongLong();
        const qint64 boxIn = g->at(6).toLongLong();
        // The quantity is in pieces: 2 cases of 24, 3 packs of 6 and 5 single pieces give 5 + 18 +
        // 48 = 71. One set of values serves both the UPDATE and the INSERT.
        const Params params{{"vregdate", order.regdate},
                            {"vregtime", order.regtime},
                            {"vsaleno", order.saleNo},
                            {"vgoodssrl", line.goods},
                            {"vname", name},
                            {"vbarcode", textValue(g->at(2).toString())},
                            {"vsize", textValue(g->at(3).toString())},
                            {"vunit", textValue(g->at(4).toString())},
                            {"vballin", ballIn},
                            {"vboxin", boxIn},
                            {"vdunit", textValue(g->at(7).toString())},
                            {"vdea", g->at(8).toLongLong()},
                            {"vquantity", checkedAdd(line.pieces, checkedAdd(checkedMul(line.packs, ballIn),
                                                                             checkedMul(line.cases, boxIn)))},
                            {"vprice", prices.value(line.goods)},
                            {"vdetailno", qint64(j + 1)}};
        // An order still without a name takes that of the first goods item handled.
        if (order.name.isEmpty())
            order.name = name.trimmed();
        // Read before addLineValue gets the order, since that call may itself record the goods
        // item.
        const bool existing = order.lines.contains(line.goods);
        addLineValue(order, line.goods, params.value(QStringLiteral("vquantity")).toLongLong(),
                     prices.value(line.goods));
        // A goods item already in the order has its quantity raised, not replaced: 10 pieces
        // ordered before and 71 now make 81. Name, pack sizes and price are brought up to date,
        // and detail_no becomes the line's place in this request.
        if (existing)
            db.ExecCommand(
                QStringLiteral(R"(UPDATE "sale_detail_tmp" SET ea_barcode = :vbarcode, goods_name = :vname,
                standard_size = :vsize, unit = :vunit, ball_in_ea = :vballin, box_in_ea = :vboxin,
                order_quantity = order_quantity + :vquantity, order_price = :vprice, detail_no = :vdetailno, sale_type = 0
                WHERE regdate = :vregdate AND sale_no = :vsaleno AND goods_srl = :vgoodssrl)"),
                params);
        else
            db.ExecCommand(
                QStringLiteral(
                    R"(INSERT INTO "sale_detail_tmp" (regdate, regtime, sale_no, goods_srl, ea_barcode,
                goods_name, standard_size, unit, ball_in_ea, box_in_ea, delivery_unit, delivery_ea, order_quantity,
                order_price, delivery_quantity, delivery_price, delivery_state, detail_no, sale_type)
                VALUES (:vregdate, :vregtime, :vsaleno, :vgoodssrl, :vbarcode, :vname, :vsize, :vunit, :vballin, :vboxin,
                :vdunit, :vdea, :vquantity, :vprice, 0, 0, 0, :vdetailno, 0))"),
                params);
    }

    // vprice is a difference, not a total. With a lineTotal of 13500 and an oldTotal of 10000 it
    // is 3500, which the UPDATE adds to the stored sale_price; a new order stores it as its
    // sale_price directly.
    const Params master{{"vregdate", order.regdate},
                        {"vregtime", order.regtime},
                        {"vsaleno", order.saleNo},
                        {"vname", finalOrderName(order)},
                        {"vmembersrl", partner.pricing.memberSrl},
                        {"vprice", checkedAdd(order.lineTotal, -order.oldTotal)},
                        {"vcheck", textValue(order.discountCheck)},
                        {"vfactory", textValue(order.factoryType)}};
    if (order.isNew) {
        db.ExecCommand(
            QStringLiteral(R"(INSERT INTO "sale_master_tmp" (regdate, regtime, sale_no, sale_name, member_srl,
            sale_price, discount_price, delivery_state, sale_type, order_type, discount_check, factory_type)
            VALUES (:vregdate, :vregtime, :vsaleno, :vname, :vmembersrl, :vprice, 0, 1, 0, 4, :vcheck, :vfactory))"),
            master);
        // Inside the transaction, so the number is recorded together with the order that uses it.
        RecordSaleNo(db, {order.regdate, order.regtime, order.saleNo});
    } else {
        db.ExecCommand(
            QStringLiteral(
                R"(UPDATE "sale_master_tmp" SET sale_name = :vname, sale_price = sale_price + :vprice,
            discount_price = 0, order_type = 4, discount_check = :vcheck, factory_type = :vfactory
            WHERE regdate = :vregdate AND sale_no = :vsaleno)"),
            master);
    }
    // Comes before the reply and the board calls: the app must not hear OK for an order that
    // failed to be stored, and the board should find the rows when it reads them.
    tx.commit();

    ctx.reply(QStringLiteral("SMPOS0003^OK$"));
    if (order.isNew)
        ctx.board().MasterRowAdd1(order.regdate, order.saleNo);
    else
        ctx.board().MasterRowReLoad1(order.regdate, order.saleNo);
}

} // namespace

// These are the two codes for which identityField gives -1: the plain check and the login itself,
// which cannot rest on an identity that it has yet to set.
bool SmartOrderProtocol::isOpenRequest(const QString& code) const
{
    return code == u"SMPOL0000" || code == u"SMPOL0001";
}

// Header field 1 is also the one goodsListReply and takeAppOrder pass to partnerByTel, so the
// telephone compared with the login is the one whose prices and orders are used.
int SmartOrderProtocol::identityField(const QString& code) const
{
    return code == u"SMPOL0002" || code == u"SMPOL0003" ? 1 : -1;
}

bool SmartOrderProtocol::identityMatches(const QString& headerField, const QString& identity) const
{
    // The telephone is the partner's key as stored: "010-1234-5678" is another partner
    // than "01012345678", however alike their digits.
    return headerField.trimmed() == identity;
}

// Part 0 asks for the header, any other part for a body part: SMPOL0003 gives 2 for part 0 and 4
// for part 2, its goods number and three counts. An unlisted code gives 0.
int SmartOrderProtocol::fieldsRead(const QString& code, int part) const
{
    // code -> {header fields, fields of each body part}. Fields read only in some cases
    // (a sign-up's name and address, a goods search's value) fail the request when they
    // are missing there.
    static const QHash<QString, std::pair<int, int>> read{{QStringLiteral("SMPOL0001"), {1, 2}},
                                                          {QStringLiteral("SMPOL0002"), {2, 1}},
                                                          {QStringLiteral("SMPOL0003"), {2, 4}}};
    const auto it = read.constFind(code);
    return it == read.cend() ? 0 : part == 0 ? it->first : it->second;
}

// May return before the reply is sent: slow logins, sign-ups and goods lists answer later from
// their continuations. m_limits is passed by reference so that all sign-ups are counted together.
void SmartOrderProtocol::handle(const Request& request, RequestContext& context)
{
    const QString code = request.code();
    if (code == u"SMPOL0000")
        context.reply(QStringLiteral("SMPOS0000^OK$"));
    else if (code == u"SMPOL0001")
        loginOrSignUp(request, context, m_limits);
    else if (code == u"SMPOL0002")
        goodsList(request, context);
    else if (code == u"SMPOL0003")
        takeAppOrder(request, context);
    // any other code gets no reply
}

} // namespace velmora
