/*
 * Stores the order composed in the entry window and cancels open ones. SaveSaleOrder checks the
 * order and its limits first, then opens one transaction and hands it to one of three writers:
 * change of an open order, new outbound order, or return. Open orders live in sale_master_tmp and
 * sale_detail_tmp; a return goes straight into sale_master and sale_detail and also moves stock,
 * the partner's receivable and the settlement history. The writers share insertLines and commit
 * for themselves, so a return without commit undoes what was written. The board is told only after
 * the transaction's scope has closed.
 */
#include "orders/order_save.h"

#include "board/order_board_listener.h"
#include "core/checked_math.h"
#include "core/station.h"
#include "core/text.h"
#include "orders/order_entry.h"
#include "orders/sale_numbering.h"

#include <QSqlQuery>
#include <algorithm>

namespace velmora {

namespace {

// Read once from the station for a save or cancel, so the lines, header, log and settlement
// written by it carry the same person.
struct Staff
{
    qint64 srl = 0;
    QString name;
};

// Picks the detail table for insertLines. Open lines start with delivery quantity and price 0;
// Delivered lines get the ordered figures as their delivery figures too.
enum class LineTable { Open, Delivered };

struct OrderKey
{
    // The date and saleNo find an order in the queries below; regtime is not searched by, only
    // carried into the rows and the log written for it.
    QString regdate, regtime;
    qint64 saleNo = 0;
};

// SaveSaleOrder refuses an order beyond its limits, so every line quantity fits.
qint64 quantityOf(const SaleLine& line)
{
    // With 24 to a box and 6 to a ball, 2 cases, 3 packs and 5 pieces make 48 + 18 + 5 = 71. The
    // tables store only this sum, not the three columns.
    return LineQuantity(line).value_or(0);
}

// The last price each partner got for each goods item; lines priced 0 leave it alone.
void updateLastPrice(Database& db, qint64 memberSrl, const SaleLine& line)
{
    if (line.price <= 0)
        return;
    const Params key{{"vmembersrl", memberSrl}, {"vgoodssrl", line.goodsSrl}, {"vprice", line.price}};
    QString status;
    const QString stored = db.QueryValue(QStringLiteral(R"(SELECT factory_price FROM "last_factory"
                                                           WHERE member_srl = :vmembersrl AND goods_srl = :vgoodssrl)"),
                                         key, {}, &status);
    // Status "0" is taken as no row for this partner and goods, hence the INSERT. Otherwise the
    // stored text is compared as a number, and an equal price costs no write.
    if (status == u"0")
        db.ExecCommand(QStringLiteral(R"(INSERT INTO "last_factory" (member_srl, goods_srl, factory_price)
                                         VALUES (:vmembersrl, :vgoodssrl, :vprice))"),
                       key);
    else if (TextToInt64(stored) != line.price)
        db.ExecCommand(QStringLiteral(R"(UPDATE "last_factory" SET factory_price = :vprice
                                         WHERE member_srl = :vmembersrl AND goods_srl = :vgoodssrl)"),
                       key);
}

// Writes the lines inside the caller's transaction and remembers each positive price for the
// partner, for returns as well as outbound orders. It only inserts, so a caller replacing an
// order's lines must delete the old ones first.
void insertLines(Database& db, LineTable table, const OrderKey& order, const SaleOrder& sale, const Staff& staff)
{
    // Both statements use the same placeholder names, so one binding list below serves either. The
    // Delivered form uses :vquantity and :vprice twice, for the order and the delivery columns; a
    // placeholder added to one form must be bound for both.
    const QString sql =
        table == LineTable::Open
            ? QStringLiteral(R"(INSERT INTO "sale_detail_tmp"
                (regdate, regtime, sale_no, goods_srl, ea_barcode, goods_name, standard_size, unit, ball_in_ea,
                 box_in_ea, order_quantity, order_price, delivery_quantity, delivery_price, detail_no, sale_type,
                 delivery_state, delivery_unit, delivery_ea, standard_price, officeman_srl, man_name)
                VALUES (:vregdate, :vregtime, :vsaleno, :vgoodssrl, :vbarcode, :vgoodsname, :vsize, :vunit, :vball,
                 :vbox, :vquantity, :vprice, 0, 0, :vdetailno, 0, 1, :vdeliveryunit, :vdeliveryea, :vstandardprice,
                 :vstaffsrl, :vstaffname))")
            : QStringLiteral(R"(INSERT INTO "sale_detail"
                (regdate, regtime, sale_no, goods_srl, ea_barcode, goods_name, standard_size, unit, ball_in_ea,
                 box_in_ea, order_quantity, order_price, delivery_quantity, delivery_price, detail_no, sale_type,
                 delivery_unit, delivery_ea, standard_price, officeman_srl, man_name)
                VALUES (:vregdate, :vregtime, :vsaleno, :vgoodssrl, :vbarcode, :vgoodsname, :vsize, :vunit, :vball,
                 :vbox, :vquantity, :vprice, :vquantity, :vprice, :vdetailno, 0, :vdeliveryunit, :vdeliveryea,
                 :vstandardprice, :vstaffsrl, :vstaffname))");
    // Raised before it is bound, so three lines get 1, 2 and 3 in the window's order. A changed
    // order is numbered from 1 again, because its lines are written anew.
    qint64 detailNo = 0;
    for (const SaleLine& line : sale.lines) {
        db.ExecCommand(sql, {{"vregdate", order.regdate},
                             {"vregtime", order.regtime},
                             {"vsaleno", order.saleNo},
                             {"vgoodssrl", line.goodsSrl},
                             {"vbarcode", line.eaBarcode},
                             {"vgoodsname", line.goodsName.trimmed()},
                             {"vsize", line.standardSize},
                             {"vunit", line.unit},
                             {"vball", line.ballInEa},
                             {"vbox", line.boxInEa},
                             {"vquantity", quantityOf(line)},
                             {"vprice", line.price},
                             {"vdetailno", ++detailNo},
                             {"vdeliveryunit", line.deliveryUnit},
                             {"vdeliveryea", line.deliveryEa},
                             {"vstandardprice", line.standardPrice},
                             {"vstaffsrl", staff.srl},
                             {"vstaffname", staff.name}});
        // Runs in list order, so if the same goods stood on two lines, the later positive price
        // would be the one remembered.
        updateLastPrice(db, sale.memberSrl, line);
    }
}

void insertLog(Database& db, const OrderKey& order, const QString& gubun, const QString& title, const QString& note,
               const Staff& staff)
{
    WriteOrderLog(db, order.regdate, order.regtime, order.saleNo, gubun, title, note, staff.srl, staff.name);
}

// Reads the open order (not in picking) of the code; nullopt when it is gone.
std::optional<std::pair<OrderKey, QSqlQuery>> readOpenOrder(Database& db, const QString& code, const QString& columns)
{
    // The code yields only the date and the number; regtime stays blank until the stored header
    // supplies it.
    OrderKey key{OrderCodeDate(code), {}, OrderCodeNumber(code)};
    // The column list is spliced into the SQL text, so callers pass fixed literals, not input.
    // regtime takes position 0, which makes the caller's first column value(1).
    QSqlQuery q = db.select(QStringLiteral("SELECT regtime, ") + columns + QStringLiteral(R"( FROM "sale_master_tmp"
                            WHERE regdate = :vregdate AND sale_no = :vsaleno AND delivery_state < 2)"),
                            {{"vregdate", key.regdate}, {"vsaleno", key.saleNo}});
    if (!q.next())
        return std::nullopt;
    key.regtime = q.value(0).toString().trimmed();
    // The query goes back still standing on its row: the caller copies the values it wants and
    // then calls finish().
    return std::pair{key, std::move(q)};
}

// What the lines just written hold, for the window's next comparison.
OrderSnapshot snapshotOf(const QList<SaleLine>& lines, qint64 total)
{
    OrderSnapshot s{total, {}};
    for (const SaleLine& line : lines)
        s.lines.append({line.goodsSrl, quantityOf(line), line.price});
    // Same order as the ORDER BY in ReadOrderSnapshot. Lines entered as goods 30, 10 are kept as
    // 10, 30, so that an order nobody else touched matches when it is read back.
    std::sort(s.lines.begin(), s.lines.end(),
              [](const StoredLine& a, const StoredLine& b) { return a.goodsSrl < b.goodsSrl; });
    return s;
}

// Rewrites an open order under its old date, time and number: lock the header, compare with what
// the window loaded, update the header, replace the lines, log. The partner and the order type are
// left as stored.
SaveResult saveChanged(Database& db, const SaleOrder& sale, qint64 total, const Staff& staff, Transaction& tx)
{
    const QString regdate = OrderCodeDate(sale.orderCode);
    const qint64 saleNo = OrderCodeNumber(sale.orderCode);
    // Lock the header row before reading anything: a device that joins this order
    // changes the header in its own transaction, so from here on its lines are either
    // committed and visible below, or wait until this save has finished.
    const int held = db.ExecCommand(QStringLiteral(R"(UPDATE "sale_master_tmp" SET delivery_state = delivery_state
        WHERE regdate = :vregdate AND sale_no = :vsaleno AND delivery_state < 2)"),
                                    {{"vregdate", regdate}, {"vsaleno", saleNo}});
    // Any count but 1 means no open header was held, so nothing is read and the save ends as
    // AlreadyProcessed. An order whose delivery_state has reached 2 ends here too.
    auto found =
        held == 1 ? readOpenOrder(db, sale.orderCode, QStringLiteral("sale_name, sale_price")) : std::nullopt;
    if (!found) {
        tx.commit(); // nothing written
        return {SaveOutcome::AlreadyProcessed, regdate, saleNo, 0, {}, {}};
    }
    const OrderKey order = found->first;
    // Copied now because the UPDATE below overwrites both, and the log note needs the old name and
    // price.
    const QString oldName = found->second.value(1).toString().trimmed();
    const QString oldPrice = found->second.value(2).toString().trimmed();
    found->second.finish();

    // sale.loaded holds what the window last knew; without it there is no comparison. If another
    // station has since changed a quantity from 10 to 12, the snapshots differ and the save stops
    // before overwriting that change. The read must stay behind the header lock, or the lines
    // could change after the comparison.
    if (sale.loaded && ReadOrderSnapshot(db, order.regdate, order.saleNo) != *sale.loaded) {
        tx.commit(); // nothing written
        return {SaveOutcome::ChangedElsewhere, order.regdate, order.saleNo, 0, {}, {}};
    }

    const QString name = SaleNameOf(sale.lines);
    // The state is not tested again: the row has been locked since the first UPDATE and was open
    // then. It is set to 1 whichever open value it had.
    db.ExecCommand(QStringLiteral(R"(UPDATE "sale_master_tmp"
        SET sale_name = :vname, sale_price = :vtotal, discount_check = :vdiscountcheck, factory_type = :vfactorytype,
            order_mansrl = :vstaffsrl, order_manname = :vstaffname, delivery_state = 1
        WHERE regdate = :vregdate AND sale_no = :vsaleno)"),
                   {{"vname", name},
                    {"vtotal", total},
                    {"vdiscountcheck", sale.discountCheck},
                    {"vfactorytype", sale.factoryType},
                    {"vstaffsrl", staff.srl},
                    {"vstaffname", staff.name},
                    {"vregdate", order.regdate},
                    {"vsaleno", order.saleNo}});
    // Old lines are dropped as a whole rather than matched one by one, so removed, added and
    // reordered lines need no separate handling. This must precede insertLines, which writes under
    // the same date and number.
    db.ExecCommand(QStringLiteral(R"(DELETE FROM "sale_detail_tmp" WHERE regdate = :vregdate AND sale_no = :vsaleno)"),
                   {{"vregdate", order.regdate}, {"vsaleno", order.saleNo}});
    insertLines(db, LineTable::Open, order, sale, staff);
    // The note gives old and new side by side: A at 1000 changed to B at 1500 reads "A[1000] 에서
    // B[1500] 로 주문내용 수정함".
    insertLog(db, order, QStringLiteral("u"), QStringLiteral("발주 수정"),
              oldName + u'[' + oldPrice + QStringLiteral("] 에서 ") + name + u'[' + QString::number(total) +
                  QStringLiteral("] 로 주문내용 수정함"),
              staff);
    tx.commit();
    return {SaveOutcome::Changed, order.regdate, order.saleNo, total, snapshotOf(sale.lines, total), {}};
}

// Takes a fresh number, writes lines and header under it and records the number, all in one
// transaction. Unlike a change or a cancel, it writes no log entry.
SaveResult saveNewOutbound(Database& db, const SaleOrder& sale, qint64 total, const Staff& staff,
                           Transaction& tx)
{
    const SaleNumber no = NextSaleNo(db);
    const OrderKey order{no.regdate, no.regtime, no.saleNo};
    insertLines(db, LineTable::Open, order, sale, staff);
    // Stored with delivery_state 1, below the 2 that readOpenOrder tests for, so the order can
    // still be changed or cancelled. Nothing is booked on stock or the receivable here.
    db.ExecCommand(QStringLiteral(R"(INSERT INTO "sale_master_tmp"
        (regdate, regtime, sale_no, sale_name, member_srl, order_type, sale_price, sale_type, delivery_state,
         delivery_price, discount_check, factory_type, order_mansrl, order_manname)
        VALUES (:vregdate, :vregtime, :vsaleno, :vname, :vmembersrl, 2, :vtotal, 0, 1, 0, :vdiscountcheck,
                :vfactorytype, :vstaffsrl, :vstaffname))"),
                   {{"vregdate", order.regdate},
                    {"vregtime", order.regtime},
                    {"vsaleno", order.saleNo},
                    {"vname", SaleNameOf(sale.lines)},
                    {"vmembersrl", sale.memberSrl},
                    {"vtotal", total},
                    {"vdiscountcheck", sale.discountCheck},
                    {"vfactorytype", sale.factoryType},
                    {"vstaffsrl", staff.srl},
                    {"vstaffname", staff.name}});
    // Recorded before the commit, so the order and the use of its number become visible together.
    RecordSaleNo(db, no);
    tx.commit();
    return {
        SaveOutcome::AddedOutbound, order.regdate, order.saleNo, total, snapshotOf(sale.lines, total), {}};
}

// Books a return as finished at once: lines, stock, header, receivable and settlement. All of it
// hangs on the single commit at the end. The result carries no snapshot; changing and cancelling
// look only in sale_master_tmp, where a return has no row.
SaveResult saveReturn(Database& db, const SaleOrder& sale, qint64 total, const Staff& staff, Transaction& tx)
{
    const SaleNumber no = NextSaleNo(db);
    const OrderKey order{no.regdate, no.regtime, no.saleNo};
    // One server time serves the header's delivery time, the member's last order date and the
    // settlement row, so they agree even if the save runs across midnight.
    const ServerStamp now = db.ServerDateTime();
    insertLines(db, LineTable::Delivered, order, sale, staff);
    // Returned goods are back on the shelf.
    for (const SaleLine& line : sale.lines)
        db.ExecCommand(QStringLiteral(R"(UPDATE "goods" SET system_stock = system_stock + :vquantity
                                         WHERE goods_srl = :vgoodssrl)"),
                       {{"vquantity", quantityOf(line)}, {"vgoodssrl", line.goodsSrl}});
    // The delivery price equals the sale price, matching lines written as Delivered. Both flags
    // are fixed to 'N'; the order's own discountCheck and factoryType are not used for a return.
    db.ExecCommand(QStringLiteral(R"(INSERT INTO "sale_master"
        (regdate, regtime, sale_no, sale_name, member_srl, order_type, sale_price, discount_price, delivery_price,
         delivery_no, delivery_date, delivery_time, sale_type, delivery_state, discount_check, factory_type,
         order_mansrl, order_manname, delivery_mansrl, delivery_manname)
        VALUES (:vregdate, :vregtime, :vsaleno, :vname, :vmembersrl, 2, :vtotal, 0, :vtotal, 0, :vnowdate, :vnowtime, 1, 3,
                'N', 'N', :vstaffsrl, :vstaffname, :vstaffsrl, :vstaffname))"),
                   {{"vregdate", order.regdate},
                    {"vregtime", order.regtime},
                    {"vsaleno", order.saleNo},
                    {"vname", SaleNameOf(sale.lines)},
                    {"vmembersrl", sale.memberSrl},
                    {"vtotal", total},
                    {"vnowdate", now.date},
                    {"vnowtime", now.time},
                    {"vstaffsrl", staff.srl},
                    {"vstaffname", staff.name}});

    // The receivable changes in one statement and is read back under the row lock that
    // statement holds, so "before" is exact even while another station books on it.
    db.lockKey(QStringLiteral("member.total_tab.") + QString::number(sale.memberSrl));
    db.ExecCommand(QStringLiteral(R"(UPDATE "member" SET total_tab = total_tab - :vtotal, last_order_date = :vorderdate
                                     WHERE member_srl = :vmembersrl)"),
                   {{"vtotal", total},
                    {"vorderdate", FormatDateText(now.date, QStringLiteral("-"))},
                    {"vmembersrl", sale.memberSrl}});
    QString status;
    const QString afterText = db.QueryValue(
        QStringLiteral(R"(SELECT total_tab FROM "member" WHERE member_srl = :vmembersrl)"),
        {{"vmembersrl", sale.memberSrl}}, {}, &status);
    bool readable = false;
    const qint64 after = afterText.toLongLong(&readable);
    // The balance before is worked back from the one after: 38,000 left and a return of 12,000
    // give 50,000. Status "0", taken as no member row, counts as 0 before. Unreadable text or a
    // sum beyond 64 bits gives nullopt and ends in TooLarge.
    const std::optional<qint64> before = status == u"0" ? 0
                                         : readable     ? addChecked(after, total)
                                                        : std::nullopt;
    // Computed from before rather than taken from after, so the settlement row satisfies total_tab
    // - sale_price = end_total_tab in both cases: 50,000 - 12,000 = 38,000, or 0 - 12,000 =
    // -12,000 without a member row.
    const std::optional<qint64> end = before ? addChecked(*before, -total) : std::nullopt;
    if (!end)
        return {SaveOutcome::TooLarge, {}, 0, 0, {}, {}}; // rolled back with the transaction

    const qint64 settlementSrl = db.NextSerial(QStringLiteral("sale_settlement"), QStringLiteral("settlement_srl"));
    db.ExecCommand(QStringLiteral(R"(INSERT INTO "sale_settlement"
        (settlement_srl, regdate, regtime, sale_no, member_srl, total_tab, sale_price, end_total_tab, datatype,
         save_regdate, save_regtime, officeman_srl, officeman_name)
        VALUES (:vsettlementsrl, :vregdate, :vregtime, :vsaleno, :vmembersrl, :vbefore, :vtotal, :vafter, 1,
                :vnowdate, :vnowtime, :vstaffsrl, :vstaffname))"),
                   {{"vsettlementsrl", settlementSrl},
                    {"vregdate", order.regdate},
                    {"vregtime", order.regtime},
                    {"vsaleno", order.saleNo},
                    {"vmembersrl", sale.memberSrl},
                    {"vbefore", *before},
                    {"vtotal", total},
                    {"vafter", *end},
                    {"vnowdate", now.date},
                    {"vnowtime", now.time},
                    {"vstaffsrl", staff.srl},
                    {"vstaffname", staff.name}});
    RecordSaleNo(db, no);
    tx.commit();
    return {SaveOutcome::StoredReturn, order.regdate, order.saleNo, total, {}, {}};
}

} // namespace

// Opens no transaction of its own, so an entry stands or falls with the change it describes when
// the caller has one open. The regdate and regtime passed in identify the order and go to the
// table_ columns; the time of the entry itself is taken from the server. In the calls here gubun
// is "u" for a change and "d" for a cancel.
void WriteOrderLog(Database& db, const QString& regdate, const QString& regtime, qint64 saleNo, const QString& gubun,
                   const QString& title, const QString& note, qint64 staffSrl, const QString& staffName)
{
    const ServerStamp now = db.ServerDateTime();
    const qint64 logSrl = db.NextSerial(QStringLiteral("Tsystem_log"), QStringLiteral("Tsystem_log_srl"));
    db.ExecCommand(QStringLiteral(R"(INSERT INTO "Tsystem_log"
        (Tsystem_log_srl, table_name, table_regdate, table_regtime, table_srl, regdate, regtime,
         job_gubun, job_title, job_note, officeman_srl, man_name)
        VALUES (:vlogsrl, 'sale_master_tmp', :vregdate, :vregtime, :vsaleno, :vnowdate, :vnowtime,
                :vgubun, :vtitle, :vnote, :vstaffsrl, :vstaffname))"),
                   {{"vlogsrl", logSrl},
                    {"vregdate", regdate},
                    {"vregtime", regtime},
                    {"vsaleno", saleNo},
                    {"vnowdate", now.date},
                    {"vnowtime", now.time},
                    {"vgubun", gubun},
                    {"vtitle", title},
                    {"vnote", note},
                    {"vstaffsrl", staffSrl},
                    {"vstaffname", staffName}});
}

// One line gives its trimmed goods name; more add the count of the others, so three lines starting
// with A give "A외 2건". No lines give an empty name.
QString SaleNameOf(const QList<SaleLine>& lines)
{
    if (lines.isEmpty())
        return {};
    QString name = lines.first().goodsName.trimmed();
    if (lines.size() > 1)
        name += QStringLiteral("외 ") + QString::number(lines.size() - 1) + QStringLiteral("건");
    return name;
}

// Reads the open tables only: a missing header counts as total 0 and missing lines as an empty
// list. Header and lines are two separate reads, so a caller that needs them to belong together
// holds the header row first, as saveChanged does.
OrderSnapshot ReadOrderSnapshot(Database& db, const QString& regdate, qint64 saleNo)
{
    const Params key{{"vregdate", regdate}, {"vsaleno", saleNo}};
    OrderSnapshot s;
    s.total = db.QueryValue(QStringLiteral(R"(SELECT sale_price FROM "sale_master_tmp"
                                              WHERE regdate = :vregdate AND sale_no = :vsaleno)"),
                            key, QStringLiteral("0"))
                  .toLongLong();
    QSqlQuery q =
        db.select(QStringLiteral(R"(SELECT goods_srl, order_quantity, order_price FROM "sale_detail_tmp"
                                              WHERE regdate = :vregdate AND sale_no = :vsaleno ORDER BY goods_srl)"),
                  key);
    while (q.next())
        s.lines.append({q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toLongLong()});
    return s;
}

// An order without a partner, without lines or with a line lacking its goods gets a default
// SaveResult before the database is touched. A limit breach is returned with the line it occurred
// on, so the caller can name it.
SaveResult SaveSaleOrder(Station& station, OrderBoardListener& board, const SaleOrder& order)
{
    if (order.memberSrl <= 0 || order.lines.isEmpty())
        return {};
    for (const SaleLine& line : order.lines)
        if (line.goodsSrl <= 0)
            return {};
    // Lines loaded from a stored order were never checked by the window's typing.
    if (const LimitBreach breach = CheckOrderLimits(order.lines); breach.limit != OrderLimit::None) {
        SaveResult refused;
        refused.outcome = SaveOutcome::TooLarge;
        refused.breach = breach;
        return refused;
    }
    // Has a value by now, since a total past its limit was refused above; the writers are
    // therefore given *total directly.
    const std::optional<qint64> total = OrderTotal(order.lines);

    Database& db = station.db;
    const Staff staff{TextToInt64(station.StaffSrl), station.StaffName};
    db.EnsureConnected();
    SaveResult result;
    {
        // The braces end the transaction before the board is called: a writer that did not commit
        // is rolled back here, and a board that reads the order finds the committed rows with no
        // locks left from this save.
        Transaction tx(db);
        // The order code decides first: with one, the order is changed whatever its saleType. Only
        // an order without a code is told apart as return or outbound.
        if (!order.orderCode.trimmed().isEmpty())
            result = saveChanged(db, order, *total, staff, tx);
        else if (order.saleType == 1)
            result = saveReturn(db, order, *total, staff, tx);
        else
            result = saveNewOutbound(db, order, *total, staff, tx);
    }
    // A change reloads the row in the master list that is active; a new order is added through
    // MasterRowAdd1 whichever is active. Returns and refused saves tell the board nothing.
    if (result.outcome == SaveOutcome::Changed) {
        if (station.ActiveMaster == u"2")
            board.MasterRowReLoad2(result.regdate, result.saleNo);
        else
            board.MasterRowReLoad1(result.regdate, result.saleNo);
    } else if (result.outcome == SaveOutcome::AddedOutbound) {
        board.MasterRowAdd1(result.regdate, result.saleNo);
    }
    return result;
}

// Removes an open order and logs it. Stock and receivable need no reversal, since saving an open
// order booked nothing on them; the partner's remembered prices stay as they were last written.
SaleCancelResult CancelSaleOrder(Station& station, OrderBoardListener& board, const QString& orderCode)
{
    Database& db = station.db;
    const Staff staff{TextToInt64(station.StaffSrl), station.StaffName};
    db.EnsureConnected();
    // Declared outside the transaction's scope because the board calls after it still need the
    // date and number.
    OrderKey order;
    {
        Transaction tx(db);
        auto found = readOpenOrder(db, orderCode, QStringLiteral("sale_name"));
        if (!found) {
            tx.commit();
            return SaleCancelResult::AlreadyProcessed;
        }
        order = found->first;
        const QString saleName = found->second.value(1).toString().trimmed();
        found->second.finish();
        const Params key{{"vregdate", order.regdate}, {"vsaleno", order.saleNo}};
        // The read above took no lock, so another station may have moved the order on in between.
        // The state is tested again within the DELETE itself, and a count other than 1 leaves the
        // lines alone.
        if (db.ExecCommand(QStringLiteral(R"(DELETE FROM "sale_master_tmp"
                                             WHERE regdate = :vregdate AND sale_no = :vsaleno AND delivery_state < 2)"),
                           key) != 1) {
            tx.commit();
            return SaleCancelResult::AlreadyProcessed;
        }
        db.ExecCommand(
            QStringLiteral(R"(DELETE FROM "sale_detail_tmp" WHERE regdate = :vregdate AND sale_no = :vsaleno)"), key);
        // The name goes into the title here because the header that held it is gone; a change uses
        // a fixed title and puts the names into the note.
        insertLog(db, order, QStringLiteral("d"), saleName, QString(), staff);
        tx.commit();
    }
    if (station.ActiveMaster == u"2")
        board.MasterRowDelete2(order.regdate, order.saleNo);
    else
        board.MasterRowDelete1(order.regdate, order.saleNo);
    return SaleCancelResult::Cancelled;
}

} // namespace velmora
