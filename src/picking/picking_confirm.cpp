/*
 * Turns an open order in the sale_master_tmp and sale_detail_tmp tables into a delivered one in
 * sale_master and sale_detail. Both entry points check that an order is named, then hand a
 * Confirmation to confirmLocked, which does the stock, cost, billing and receivable work in a
 * single transaction. It reports a Locked state, which the entry points translate into a
 * PickingOutcome. Boards and notices are told only after that transaction has ended, so they never
 * show a delivery that was rolled back.
 */
#include "picking/picking_confirm.h"

#include "board/order_board_listener.h"
#include "core/text.h"
#include "picking/picking_notice.h"
#include "picking/picking_outbox.h"
#include "picking/picking_sql.h"

#include <QSqlQuery>
#include <algorithm>
#include <optional>
#include <vector>

namespace velmora {

using picking::forUpdate;

namespace {

// Stored inside the transaction for a confirmed sale; PickingOK stores it separately when the
// order was gone or not in picking.
const QString kConfirmedText = QStringLiteral("STS0010^OK$");
// These two order_type values are the ones whose sale_price may hold a discount that confirmLocked
// has to work out.
constexpr qint64 kPdaOrder = 3;
constexpr qint64 kAppOrder = 4;

// Which entry point is confirming. The picking road takes the sequence lock, refuses sales not yet
// in picking, delivers picked quantities, looks up the staff name and renumbers the queue; the PDA
// road delivers what was ordered.
enum class Road { Picking, Pda };

struct Confirmation
{
    Road road = Road::Picking;
    QString regdate;
    qint64 saleNo = 0;
    qint64 staffSrl = 0;
    QString staffName; // looked up on the picking road
};

// Filled by position in lockOpenOrder: the five texts, then the seven numbers, in the order of the
// SELECT's columns. A field added or moved here must move in both places.
struct OpenOrder
{
    QString regtime, saleName, discountCheck, factoryType, orderManName;
    qint64 member = 0, orderType = 0, salePrice = 0, saleType = 0, state = 0, deliveryNo = 0, orderManSrl = 0;
};

// Also filled by position, in readLines: columns 0 to 6 are the texts and 7 to 17 the numbers. Two
// swapped numbers would still compile, so keep this order and the SELECT's in step.
struct OpenLine
{
    QString regtime, eaBarcode, goodsName, standardSize, unit, deliveryUnit, manName;
    qint64 goodsSrl = 0, ballInEa = 0, boxInEa = 0, orderQuantity = 0, orderPrice = 0, deliveryQuantity = 0,
           deliveryState = 0, detailNo = 0, deliveryEa = 0, standardPrice = 0, officemanSrl = 0;
};

// How the attempt ended. Gone means no open row was found, NotInPicking that a sale's state was
// below 2, and Changed that the final delete did not hit exactly one row. Only Confirmed leaves
// anything written.
enum class Locked { Confirmed, Gone, NotInPicking, Changed };

struct LockedResult
{
    Locked state = Locked::Gone;
    // Set only together with Confirmed; the other results leave it false even for a return.
    bool isReturn = false;
};

// The names must match the :vregdate and :vsaleno placeholders of the statements that share this
// key.
Params keyOf(const QString& regdate, qint64 saleNo)
{
    return {{"vregdate", regdate}, {"vsaleno", saleNo}};
}

// Reads the open order with the locking clause from forUpdate, so its state and amounts hold until
// the transaction ends. An empty result means the order is no longer open.
std::optional<OpenOrder> lockOpenOrder(Database& db, const QString& regdate, qint64 saleNo)
{
    QSqlQuery q =
        db.select(QStringLiteral(R"(SELECT regtime, sale_name, discount_check, factory_type, order_manname,
        member_srl, order_type, sale_price, sale_type, delivery_state, delivery_no, order_mansrl
        FROM "sale_master_tmp" WHERE regdate = :vregdate AND sale_no = :vsaleno)") +
                      forUpdate(db),
                  keyOf(regdate, saleNo));
    if (!q.next())
        return std::nullopt;
    auto text = [&](int i) { return q.value(i).toString().trimmed(); };
    auto number = [&](int i) { return q.value(i).toLongLong(); };
    OpenOrder o{text(0),   text(1),   text(2),   text(3),   text(4),    number(5),
                number(6), number(7), number(8), number(9), number(10), number(11)};
    // The values are already copied into o, so the query is closed before the transaction's next
    // statements run.
    q.finish();
    return o;
}

// The lines in goods order, so that two confirmations lock shared goods rows in one order.
std::vector<OpenLine> readLines(Database& db, const Params& key)
{
    QSqlQuery q = db.select(QStringLiteral(R"(SELECT regtime, ea_barcode, goods_name, standard_size, unit,
        delivery_unit, man_name, goods_srl, ball_in_ea, box_in_ea, order_quantity, order_price, delivery_quantity,
        delivery_state, detail_no, delivery_ea, standard_price, officeman_srl
        FROM "sale_detail_tmp" WHERE regdate = :vregdate AND sale_no = :vsaleno ORDER BY goods_srl)"),
                            key);
    std::vector<OpenLine> lines;
    while (q.next()) {
        auto text = [&](int i) { return q.value(i).toString().trimmed(); };
        auto number = [&](int i) { return q.value(i).toLongLong(); };
        lines.push_back({text(0), text(1), text(2), text(3), text(4), text(5), text(6), number(7), number(8),
                         number(9), number(10), number(11), number(12), number(13), number(14), number(15),
                         number(16), number(17)});
    }
    return lines;
}

// Tells an order that was already confirmed from one that is simply not there; both look the same
// to confirmLocked, which sees only the open table.
bool isDelivered(Database& db, const QString& regdate, qint64 saleNo)
{
    return db.QueryValue(QStringLiteral(R"(SELECT COUNT(*) FROM "sale_master"
                                           WHERE regdate = :vregdate AND sale_no = :vsaleno AND delivery_state = 3)"),
                         keyOf(regdate, saleNo))
               .toLongLong() > 0;
}

// Writes one delivered line. quantity goes to delivery_quantity beside the untouched ordered
// quantity, the order price serves as delivery price too, and unitCost is kept in purchase_price.
void insertDeliveredLine(Database& db, const Params& key, const OpenLine& line, qint64 quantity,
                         qint64 unitCost)
{
    // A copy, because the caller goes on using key with just its two values for later statements.
    Params p = key;
    p.insert({{"vregtime", line.regtime},
              {"vgoodssrl", line.goodsSrl},
              {"vbarcode", line.eaBarcode},
              {"vgoodsname", line.goodsName},
              {"vsize", line.standardSize},
              {"vunit", line.unit},
              {"vball", line.ballInEa},
              {"vbox", line.boxInEa},
              {"vorderquantity", line.orderQuantity},
              {"vprice", line.orderPrice},
              {"vquantity", quantity},
              {"vdetailno", line.detailNo},
              {"vdeliveryunit", line.deliveryUnit},
              {"vdeliveryea", line.deliveryEa},
              {"vstandardprice", line.standardPrice},
              {"vstaffsrl", line.officemanSrl},
              {"vstaffname", line.manName},
              {"vcost", unitCost}});
    db.ExecCommand(QStringLiteral(R"(INSERT INTO "sale_detail"
        (regdate, regtime, sale_no, goods_srl, ea_barcode, goods_name, standard_size, unit, ball_in_ea, box_in_ea,
         order_quantity, order_price, delivery_quantity, delivery_price, delivery_state, detail_no, sale_type,
         delivery_unit, delivery_ea, standard_price, officeman_srl, man_name, purchase_price, check_state)
        VALUES (:vregdate, :vregtime, :vsaleno, :vgoodssrl, :vbarcode, :vgoodsname, :vsize, :vunit, :vball, :vbox,
                :vorderquantity, :vprice, :vquantity, :vprice, 2, :vdetailno, 0, :vdeliveryunit, :vdeliveryea,
                :vstandardprice, :vstaffsrl, :vstaffname, :vcost, 0))"),
                   p);
}

// The settlement row and the receivable. The partner row is changed first, in one
// statement that holds its lock, and read back under that lock, so "before" is exact
// while other stations book on the same partner.
void bookReceivable(Database& db, const Confirmation& c, const OpenOrder& order, qint64 amount,
                    const ServerStamp& now)
{
    // A return (sale_type 1) lowers the receivable. The settlement row still stores the positive
    // amount, and datatype tells the direction: with 50000 owed, a return of 12000 gives before
    // 50000, amount 12000, after 38000.
    const qint64 delta = order.saleType == 1 ? -amount : amount;
    db.lockKey(QStringLiteral("member.total_tab.") + QString::number(order.member));
    const int changed = db.ExecCommand(QStringLiteral(R"(UPDATE "member"
        SET total_tab = total_tab + :vdelta, last_order_date = :vorderdate WHERE member_srl = :vmembersrl)"),
                                       {{"vdelta", delta},
                                        {"vorderdate", FormatDateText(now.date, QStringLiteral("-"))},
                                        {"vmembersrl", order.member}});
    // Stays 0 when no partner row was updated; the settlement row is written all the same.
    // Otherwise it is worked back from the new total: 62000 read after a delta of 12000 gives
    // 50000.
    qint64 before = 0;
    if (changed == 1)
        before = TextToInt64(db.QueryValue(QStringLiteral(R"(SELECT total_tab FROM "member"
                                                              WHERE member_srl = :vmembersrl)"),
                                           {{"vmembersrl", order.member}})) -
                 delta;
    // Drawn after the partner row is locked, to keep the common lock order.
    const qint64 settlementSrl =
        db.NextSerial(QStringLiteral("sale_settlement"), QStringLiteral("settlement_srl"));
    db.ExecCommand(QStringLiteral(R"(INSERT INTO "sale_settlement"
        (settlement_srl, regdate, regtime, sale_no, member_srl, total_tab, sale_price, end_total_tab, datatype,
         save_regdate, save_regtime, officeman_srl, officeman_name)
        VALUES (:vsettlementsrl, :vregdate, :vregtime, :vsaleno, :vmembersrl, :vbefore, :vamount, :vafter,
                :vdatatype, :vnowdate, :vnowtime, :vstaffsrl, :vstaffname))"),
                   {{"vsettlementsrl", settlementSrl},
                    {"vregdate", c.regdate},
                    {"vregtime", order.regtime},
                    {"vsaleno", c.saleNo},
                    {"vmembersrl", order.member},
                    {"vbefore", before},
                    {"vamount", amount},
                    {"vafter", picking::checkedAdd(before, delta)},
                    {"vdatatype", order.saleType},
                    {"vnowdate", now.date},
                    {"vnowtime", now.time},
                    {"vstaffsrl", c.staffSrl},
                    {"vstaffname", c.staffName}});
}

// Does the whole confirmation under the order's row lock. Lines are delivered and costed first
// because their sums make up the bill, then the delivered header and receivable are written, and
// the open rows go last. Any exit without commit, by exception or by Changed, undoes all of it. c
// is taken by value since the staff name may be filled in here.
LockedResult confirmLocked(Database& db, Confirmation c)
{
    Transaction tx(db);
    // Only this road shifts other orders' delivery_no. The lock has to come before the order row,
    // so returns take it too: whether this is one is known only after reading.
    if (c.road == Road::Picking)
        db.lockKey(picking::kSequenceLock);
    const std::optional<OpenOrder> order = lockOpenOrder(db, c.regdate, c.saleNo);
    if (!order) {
        tx.commit(); // nothing written
        return {Locked::Gone};
    }
    const bool isReturn = order->saleType == 1;
    // Returns pass in any state, and the PDA road does not test the state at all.
    if (c.road == Road::Picking && !isReturn && order->state < 2) {
        // Nothing was written; the commit only ends the transaction.
        tx.commit();
        return {Locked::NotInPicking};
    }
    const Params key = keyOf(c.regdate, c.saleNo);

    qint64 orderAmount = 0, deliveredAmount = 0;
    for (const OpenLine& line : readLines(db, key)) {
        // A picked line (state 2) delivers what was picked; other lines deliver what was ordered.
        // With 10 ordered and 7 picked at 300, n is 7, orderAmount grows by 3000 and
        // deliveredAmount by 2100.
        qint64 n = line.orderQuantity;
        if (c.road == Road::Picking && line.deliveryState == 2)
            n = line.deliveryQuantity;
        // Returned goods go back on the shelf, whichever road confirms them. The stock
        // statement also takes the item's row lock before its lots are read.
        if (n > 0)
            db.ExecCommand(QStringLiteral(R"(UPDATE "goods" SET system_stock = system_stock + :vdelta
                                             WHERE goods_srl = :vgoodssrl)"),
                           {{"vdelta", isReturn ? n : -n}, {"vgoodssrl", line.goodsSrl}});
        // A return is costed at its order price and leaves the purchase lots alone. A sale line
        // with n of 0 costs 0 and is still written, so the delivered order shows it.
        const qint64 unitCost = isReturn ? line.orderPrice : OldestLotCost(db, line.goodsSrl, n);
        insertDeliveredLine(db, key, line, n, unitCost);
        orderAmount = picking::checkedAdd(orderAmount, picking::checkedMul(line.orderPrice, line.orderQuantity));
        deliveredAmount = picking::checkedAdd(deliveredAmount, picking::checkedMul(line.orderPrice, n));
    }

    // The PDA's line discounts go with their lines: the statement splits them by tax class.
    db.ExecCommand(
        QStringLiteral(R"(UPDATE "sale_detail" SET discount_price = COALESCE((SELECT t.discount_price
        FROM "sale_detail_tmp" t WHERE t.regdate = "sale_detail".regdate AND t.sale_no = "sale_detail".sale_no
          AND t.goods_srl = "sale_detail".goods_srl), 0)
        WHERE regdate = :vregdate AND sale_no = :vsaleno)"),
        key);

    // Needed before the header and settlement inserts, which both store the name. The PDA road
    // brings its own.
    if (c.road == Road::Picking)
        c.staffName = db.QueryValue(
            QStringLiteral(R"(SELECT man_name FROM "officeman" WHERE officeman_srl = :vstaffsrl)"),
            {{"vstaffsrl", c.staffSrl}});
    // Read once, so the delivered header and the settlement row carry the same time.
    const ServerStamp now = db.ServerDateTime();
    // On the PDA road n is always the ordered quantity, so there the two sums are equal.
    const qint64 gross = c.road == Road::Picking ? deliveredAmount : orderAmount;
    // A PDA order's line discounts live only in its sale_price; they stay off the bill,
    // also when the ordering app joined the order (it becomes an app order then, and its
    // own lines add their full value to sale_price).
    qint64 discount = 0;
    // The discount is the gap between the lines' ordered value and sale_price, held between 0 and
    // the gross. With 10000 ordered, a sale_price of 9000 and 7000 delivered, it is 1000 and 6000
    // is charged; with only 500 delivered it stops at 500 and nothing is charged. The inner max
    // keeps the upper bound from falling below 0, which std::clamp requires.
    if (order->orderType == kPdaOrder || order->orderType == kAppOrder)
        discount = std::clamp(orderAmount - order->salePrice, qint64(0), std::max(gross, qint64(0)));
    const qint64 charged = gross - discount;

    // sale_price keeps the ordered value and delivery_price the gross before discount, with the
    // discount beside them. The fixed delivery_state 3 is what isDelivered looks for when someone
    // confirms the order again.
    db.ExecCommand(QStringLiteral(R"(INSERT INTO "sale_master"
        (regdate, regtime, sale_no, sale_name, member_srl, order_type, sale_price, discount_price, delivery_price,
         sale_type, delivery_state, delivery_no, delivery_date, delivery_time, discount_check, factory_type,
         order_mansrl, order_manname, delivery_mansrl, delivery_manname)
        VALUES (:vregdate, :vregtime, :vsaleno, :vname, :vmembersrl, :vordertype, :vsaleprice, :vdiscount,
                :vdeliveryprice, :vsaletype, 3, :vdeliveryno, :vnowdate, :vnowtime, :vdiscountcheck, :vfactorytype,
                :vordermansrl, :vordermanname, :vstaffsrl, :vstaffname))"),
                   {{"vregdate", c.regdate},
                    {"vregtime", order->regtime},
                    {"vsaleno", c.saleNo},
                    {"vname", order->saleName},
                    {"vmembersrl", order->member},
                    {"vordertype", order->orderType},
                    {"vsaleprice", orderAmount},
                    {"vdiscount", discount},
                    {"vdeliveryprice", gross},
                    {"vsaletype", order->saleType},
                    {"vdeliveryno", order->deliveryNo},
                    {"vnowdate", now.date},
                    {"vnowtime", now.time},
                    {"vdiscountcheck", order->discountCheck},
                    {"vfactorytype", order->factoryType},
                    {"vordermansrl", order->orderManSrl},
                    {"vordermanname", order->orderManName},
                    {"vstaffsrl", c.staffSrl},
                    {"vstaffname", c.staffName}});

    // Closes the gap in the picking sequence: when number 3 of 5 is confirmed, 4 and 5 become 3
    // and 4. The sequence lock keeps two confirmations from shifting the numbers at once.
    if (c.road == Road::Picking && !isReturn)
        db.ExecCommand(QStringLiteral(R"(UPDATE "sale_master_tmp" SET delivery_no = delivery_no - 1
                                         WHERE delivery_state = 2 AND delivery_no > :vdeliveryno)"),
                       {{"vdeliveryno", order->deliveryNo}});

    // Books the amount after discount, not the delivery_price of the header.
    bookReceivable(db, c, *order, charged, now);

    Params locked = key;
    // The delete asks for the state read at the start, so an order that no longer matches it is
    // not removed and the confirmation is given up.
    locked.insert(QStringLiteral("vstate"), order->state);
    if (db.ExecCommand(QStringLiteral(R"(DELETE FROM "sale_master_tmp"
                                         WHERE regdate = :vregdate AND sale_no = :vsaleno AND delivery_state = :vstate)"),
                       locked) != 1)
        return {Locked::Changed}; // rolled back by tx
    // Must stay after the discount update above, which still reads these rows.
    db.ExecCommand(
        QStringLiteral(R"(DELETE FROM "sale_detail_tmp" WHERE regdate = :vregdate AND sale_no = :vsaleno)"),
        key);
    // The picking system hears of a confirmed sale in the same transaction.
    if (c.road == Road::Picking && !isReturn)
        StorePickingText(db, kConfirmedText);
    tx.commit();
    return {Locked::Confirmed, isReturn};
}

// Both parts of the key must be nonzero; otherwise the entry points return before they touch the
// database.
bool named(const QString& regdate, qint64 saleNo)
{
    return TextToInt64(regdate) != 0 && saleNo != 0;
}

} // namespace

// Walks the lots oldest first, notes what to take from each, then lowers them and averages the
// cost. For 6 pieces from lots of 4 at 100 and 10 at 120, the cost is 400 + 240 = 640, and 640 / 6
// gives 106.
qint64 OldestLotCost(Database& db, qint64 goodsSrl, qint64 pieces)
{
    // Also keeps the division at the end from dividing by zero.
    if (pieces < 1)
        return 0;
    // The three-part key of a lot and the pieces to take from it, held until the reading query is
    // closed.
    struct Taken
    {
        QString regdate;
        qint64 buyNo = 0, detailNo = 0, pieces = 0;
    };
    std::vector<Taken> taken;
    qint64 remaining = pieces, cost = 0;
    {
        // Only lots with pieces left, from purchases of buy_type 0, count. The key columns after
        // the delivery time settle ties, so lots of the same moment are used up in a fixed order.
        QSqlQuery q = db.select(QStringLiteral(R"(SELECT d.regdate, d.buy_no, d.detail_no, d.out_quantity,
            d.delivery_price
            FROM "buy_detail" d JOIN "buy_master" m ON m.regdate = d.regdate AND m.buy_no = d.buy_no
            WHERE d.goods_srl = :vgoodssrl AND d.out_quantity > 0 AND m.buy_type = 0
            ORDER BY m.delivery_date, m.delivery_time, d.regdate, d.buy_no, d.detail_no)") +
                                    forUpdate(db, QStringLiteral("d")),
                                {{"vgoodssrl", goodsSrl}});
        // remaining is tested first, so no further lot is fetched once the pieces are covered. The
        // last lot may be taken in part.
        while (remaining > 0 && q.next()) {
            const qint64 left = q.value(3).toLongLong();
            const qint64 take = std::min(remaining, left);
            cost = picking::checkedAdd(cost, picking::checkedMul(q.value(4).toLongLong(), take));
            remaining -= take;
            taken.push_back({q.value(0).toString(), q.value(1).toLongLong(), q.value(2).toLongLong(), take});
        }
        q.finish();
    }
    // Relative changes of the locked lots; a lot that no longer holds what was read fails
    // the whole confirmation rather than selling a piece twice.
    for (const Taken& t : taken)
        if (db.ExecCommand(QStringLiteral(R"(UPDATE "buy_detail" SET out_quantity = out_quantity - :vtake
                                             WHERE regdate = :vregdate AND buy_no = :vbuyno AND detail_no = :vdetailno
                                               AND out_quantity >= :vtake)"),
                           {{"vtake", t.pieces},
                            {"vregdate", t.regdate},
                            {"vbuyno", t.buyNo},
                            {"vdetailno", t.detailNo}}) != 1)
            throw DbError(QStringLiteral("a purchase lot changed during the confirmation"));
    // Pieces no lot could cover are priced from the goods row and lower no lot: 4 pieces at 100
    // from lots and 2 at a purchase price of 130 make 660, or 110 each.
    if (remaining > 0) {
        const qint64 price = TextToInt64(db.QueryValue(
            QStringLiteral(R"(SELECT purchase_price FROM "goods" WHERE goods_srl = :vgoodssrl)"),
            {{"vgoodssrl", goodsSrl}}));
        cost = picking::checkedAdd(cost, picking::checkedMul(price, remaining));
    }
    // Integer division: the fraction is dropped, so unit cost times pieces can fall short of the
    // total by less than one unit per piece.
    return cost / pieces;
}

// Runs confirmLocked on the picking road, then decides whether the picking system and the status
// board need to hear of it. They do after a confirmed sale, and also when the order was gone or
// not in picking, so that a stale board is reloaded.
PickingOutcome PickingOK(Database& db, PickingNotice& notice, const QString& regdate, const QString& saleNo,
                         const QString& position, const QString& staffSrl)
{
    Q_UNUSED(position); // the stored sequence number is the one that counts
    const QString date = regdate.trimmed();
    const qint64 number = TextToInt64(saleNo);
    if (!named(date, number))
        return PickingOutcome::NotConfirmed;
    db.EnsureConnected();
    // The staff name stays empty here; confirmLocked looks it up by number.
    Confirmation c{Road::Picking, date, number, TextToInt64(staffSrl), {}};
    // A confirmed return has nothing the picking system tracks.
    bool tell = true;
    PickingOutcome outcome = PickingOutcome::NotConfirmed;
    const LockedResult r = confirmLocked(db, c);
    switch (r.state) {
    case Locked::Confirmed:
        outcome = PickingOutcome::Confirmed;
        tell = !r.isReturn;
        break;
    // Another station or a phone may have been first, so the delivered table decides between the
    // two outcomes.
    case Locked::Gone:
        outcome =
            isDelivered(db, date, number) ? PickingOutcome::AlreadyConfirmed : PickingOutcome::NotConfirmed;
        break;
    // The outcome stays NotConfirmed but tell stays true, so the text is still stored and the
    // board reloads.
    case Locked::NotInPicking:
        break;
    // Leaves before the notice block: the transaction was rolled back and nothing is announced.
    case Locked::Changed:
        return PickingOutcome::NotConfirmed;
    }
    if (tell) {
        if (r.state != Locked::Confirmed)
            StorePickingText(db, kConfirmedText); // stored with the confirmation otherwise
        // Called after the transaction has ended and the text is stored, so whoever reacts finds
        // both in the database.
        notice.pickingTextsStored();
        notice.refreshPickingBoard();
    }
    return outcome;
}

// Runs confirmLocked on the PDA road with the staff name given by the caller. It sends nothing to
// the picking system; its only notice is the row taken off the order board.
PickingOutcome PickingPDAOK(Database& db, OrderBoardListener& board, const QString& regdate,
                            const QString& saleNo, const QString& staffSrl, const QString& staffName)
{
    const QString date = regdate.trimmed();
    const qint64 number = TextToInt64(saleNo);
    if (!named(date, number))
        return PickingOutcome::NotConfirmed;
    db.EnsureConnected();
    switch (confirmLocked(db, {Road::Pda, date, number, TextToInt64(staffSrl), staffName}).state) {
    case Locked::Confirmed:
        board.MasterRowDelete2(date, number);
        return PickingOutcome::Confirmed;
    // The row leaves the list even when the order is not among the delivered ones, since there is
    // nothing open left to complete.
    case Locked::Gone:
        board.MasterRowDelete2(date, number);
        return isDelivered(db, date, number) ? PickingOutcome::AlreadyConfirmed
                                             : PickingOutcome::NotConfirmed;
    // The state test belongs to the picking road, so only Changed can arrive here; the order is
    // still listed and can be tried again.
    case Locked::NotInPicking:
    case Locked::Changed:
        break;
    }
    return PickingOutcome::NotConfirmed;
}

} // namespace velmora
