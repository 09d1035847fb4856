/*
 * Reads waiting orders from the temporary sale tables as rows of display text for a board with two
 * lists, and cancels single orders. MasterRows, MasterRow and MasterRowPlace share one SELECT and
 * one row builder, so an order read alone has the same cells as in the full list. An order is
 * addressed by regdate and sale_no together. The detail functions do the same for the lines of one
 * order and compute a line's amount from its cells. CancelBoardOrder deletes an order with its
 * lines and logs what was removed, in one transaction.
 */
#include "board/order_board.h"

#include "core/checked_math.h"
#include "core/station.h"
#include "core/text.h"
#include "orders/order_save.h"
#include "orders/quantity.h"

#include <QSqlQuery>

namespace velmora {

namespace {

// Customer level names; other level kinds reuse some of the numbers.
constexpr qint64 CustomerLevelKind = 2;

// Ends before WHERE, so each caller appends its own condition and must also bind :vlevelkind. The
// user_type test belongs in the ON clause: in WHERE it would drop orders whose customer has no
// matching level, which now appear with an empty level name. The plain JOIN does leave out an
// order without a member row.
const QString MasterSelect = QStringLiteral(R"(
SELECT m.sale_no, m.regdate, p.user_company, m.sale_name, m.sale_price, m.sale_type, m.delivery_state,
       COALESCE(l.name, ''), m.regtime, m.member_srl, m.order_type, p.user_level, p.factory_type,
       p.discount_check, m.delivery_no, p.user_group
FROM "sale_master_tmp" m
JOIN "member" p ON p.member_srl = m.member_srl
LEFT JOIN "member_level" l ON l.member_level_srl = p.user_level AND l.user_type = :vlevelkind
)");

// Builds the cells purely by position, so the SELECT columns, this sequence, MasterCol and
// MasterHeaders must change together. The 16 selected columns become 20 cells: the check box, the
// formatted date, the state text and the channel name are extra.
QStringList masterRowFrom(const QSqlQuery& q)
{
    auto text = [&](int i) { return q.value(i).toString().trimmed(); };
    const qint64 saleType = q.value(5).toLongLong();
    const qint64 state = q.value(6).toLongLong();
    QStringList r;
    r.reserve(MasterCol::Count);
    // The date appears twice: formatted for display, and raw in cell 8, the form that MasterRow
    // and the other lookups compare with regdate. Type and state codes are likewise kept as raw
    // numbers.
    r << QString()                            // 0 check box
      << text(0)                              // 1 sale_no
      << FormatDateText(text(1), QStringLiteral("-"))
      << text(2)                              // 3 company
      << text(3)                              // 4 sale_name
      << FormatThousands(text(4))             // 5 sale_price
      << ReturnStateText(saleType, state)     // 6
      << text(7)                              // 7 level name
      << text(1)                              // 8 regdate
      << text(8)                              // 9 regtime
      << text(9)                              // 10 member_srl
      << text(5)                              // 11 sale_type
      << OrderChannelName(q.value(10).toLongLong())
      << text(11)                             // 13 user_level
      << text(6)                              // 14 delivery_state
      << text(12)                             // 15 factory_type
      << text(13)                             // 16 discount_check
      << text(14)                             // 17 delivery_no
      << text(15)                             // 18 user_group
      << text(10);                            // 19 order_type
    return r;
}

// Maps 1 to 6 to Monday to Saturday and any other number to Sunday, so the result is a valid
// column name whatever the input.
QString weekdayColumn(int weekday)
{
    switch (weekday) {
    case 1: return QStringLiteral("monday_week");
    case 2: return QStringLiteral("tuesday_week");
    case 3: return QStringLiteral("wednesday_week");
    case 4: return QStringLiteral("thursday_week");
    case 5: return QStringLiteral("friday_week");
    case 6: return QStringLiteral("saturday_week");
    default: return QStringLiteral("sunday_week");
    }
}

} // namespace

// Twenty titles in the order of the cells that masterRowFrom fills.
QStringList MasterHeaders()
{
    return {QStringLiteral("선택"),         QStringLiteral("일련번호"),     QStringLiteral("주문일자"),
            QStringLiteral("거래처명"),     QStringLiteral("내 용"),        QStringLiteral("주문금액"),
            QStringLiteral("상 태"),        QStringLiteral("회원등급"),     QStringLiteral("일자(regdate)"),
            QStringLiteral("시간(regtime)"), QStringLiteral("거래처번호"),   QStringLiteral("거래구분"),
            QStringLiteral("주문"),         QStringLiteral("회원등급코드"), QStringLiteral("상태코드"),
            QStringLiteral("최종단가적용"), QStringLiteral("등급 할인율 적용"), QStringLiteral("피킹순서"),
            QStringLiteral("거래처그룹"),   QStringLiteral("주문구분코드")};
}

// Widths for list 1 or list 2; columns not set here stay at 0. Only list 1 gives room to the check
// box. List 2 gives those 35 pixels to the sale name (240 + 35 = 275), so both lists add up to
// 875.
QList<int> MasterWidths(int list)
{
    QList<int> w(MasterCol::Count, 0);
    w[MasterCol::Check] = list == 1 ? 35 : 0;
    w[MasterCol::DateShown] = 70;
    w[MasterCol::Company] = 240;
    w[MasterCol::SaleName] = list == 1 ? 240 : 275;
    w[MasterCol::SalePrice] = 110;
    w[MasterCol::LevelName] = 120;
    w[MasterCol::Channel] = 60;
    return w;
}

// The default also takes in 0, which is what a NULL order_type reads as.
QString OrderChannelName(qint64 orderType)
{
    switch (orderType) {
    case 1: return QStringLiteral("Web");
    case 2: return QStringLiteral("수동");
    case 3: return QStringLiteral("PDA");
    case 4: return QStringLiteral("스마트폰");
    default: return QStringLiteral("포스");
    }
}

// Gives a text only for sale type 1. Other types, and states beyond 2, leave the cell empty.
QString ReturnStateText(qint64 saleType, qint64 deliveryState)
{
    if (saleType != 1)
        return {};
    switch (deliveryState) {
    case 0: return QStringLiteral("확정대기");
    case 1: return QStringLiteral("반품대기");
    case 2: return QStringLiteral("피킹진행");
    default: return {};
    }
}

namespace {

// The partner filters of the lists: deliveries on a weekday, a group.
QString partnerFilterSql(const BoardFilter& filter, Params& p)
{
    QString sql;
    if (!filter.allWeekdays) // the column name comes from a fixed list, never from input
        sql += QStringLiteral(" AND p.") + weekdayColumn(filter.weekday) + QStringLiteral(" = 1");
    // An empty code means no group filter, while "0" is a real filter that finds partners whose
    // user_group is 0. GroupFilterEntries supplies both.
    if (!filter.groupCode.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND p.user_group = :vgroup");
        p.insert(QStringLiteral("vgroup"), TextToInt64(filter.groupCode));
    }
    return sql;
}

constexpr qint64 PdaOrderType = 3;

} // namespace

// List 2 holds the PDA orders in any state. Any other list number gives the remaining orders in
// one state: 0 when the filter asks for waiting orders, otherwise 1. Orders of other channels in
// state 2 or above therefore appear in neither list.
std::vector<QStringList> MasterRows(Database& db, int list, const BoardFilter& filter)
{
    db.EnsureConnected();
    Params p{{"vlevelkind", CustomerLevelKind}};
    QString sql = MasterSelect;
    if (list == 2) {
        sql += QStringLiteral("WHERE m.order_type = 3");
    } else {
        sql += QStringLiteral("WHERE m.order_type <> 3 AND m.delivery_state = :vstate");
        p.insert(QStringLiteral("vstate"), qint64(filter.waiting ? 0 : 1));
    }
    sql += partnerFilterSql(filter, p);
    // In list 2 the higher states come first. sale_no comes last to settle the order of rows with
    // equal picking number, date and time.
    sql += QStringLiteral(" ORDER BY m.delivery_state DESC, m.delivery_no, m.regdate, m.regtime, m.sale_no");

    QSqlQuery q = db.select(sql, p);
    std::vector<QStringList> rows;
    while (q.next())
        rows.push_back(masterRowFrom(q));
    return rows;
}

// Reads one order without the list and partner filters, so it can return an order that neither
// list currently shows. Empty when the order does not exist.
std::optional<QStringList> MasterRow(Database& db, const QString& regdate, qint64 saleNo)
{
    db.EnsureConnected();
    QSqlQuery q = db.select(MasterSelect + QStringLiteral("WHERE m.regdate = :vregdate AND m.sale_no = :vsaleno"),
                            {{"vlevelkind", CustomerLevelKind}, {"vregdate", regdate}, {"vsaleno", saleNo}});
    if (!q.next())
        return std::nullopt;
    return masterRowFrom(q);
}

// Tells which list an order belongs to under the given filter, so that one row can be updated
// without reading a whole list. At most one of the two places is filled; both stay empty if the
// order is gone or filtered out. Its rules must stay in step with MasterRows.
MasterPlace MasterRowPlace(Database& db, const QString& regdate, qint64 saleNo, const BoardFilter& filter)
{
    db.EnsureConnected();
    Params p{{"vlevelkind", CustomerLevelKind}, {"vregdate", regdate}, {"vsaleno", saleNo}};
    // Building the text also adds :vgroup to p, so it must be finished before p is passed to
    // select.
    const QString sql = MasterSelect +
                        QStringLiteral("WHERE m.regdate = :vregdate AND m.sale_no = :vsaleno") +
                        partnerFilterSql(filter, p);
    QSqlQuery q = db.select(sql, p);
    MasterPlace place;
    if (!q.next())
        return place;
    // The same rules as MasterRows: PDA orders in list 2 whatever their state, the others
    // in list 1 when their state is the one the filter shows.
    const qint64 orderType = q.value(10).toLongLong();
    const qint64 state = q.value(6).toLongLong();
    // The PDA test comes first because the state does not matter for those orders. An order of
    // type 1 in state 0 goes to list 1 only while the filter shows waiting orders.
    if (orderType == PdaOrderType)
        place.list2 = masterRowFrom(q);
    else if (state == (filter.waiting ? 0 : 1))
        place.list1 = masterRowFrom(q);
    return place;
}

std::optional<CompanyInfo> CompanyInfoRead(Database& db, qint64 memberSrl)
{
    // Number 0 stands for no customer and is answered without a query.
    if (memberSrl == 0)
        return std::nullopt;
    db.EnsureConnected();
    QSqlQuery q = db.select(QStringLiteral(R"(SELECT user_company, user_tel, total_tab, last_pay_price, last_pay_date
                                              FROM "member" WHERE member_srl = :vmembersrl)"),
                            {{"vmembersrl", memberSrl}});
    if (!q.next())
        return std::nullopt;
    return CompanyInfo{q.value(0).toString().trimmed(), q.value(1).toString().trimmed(),
                       FormatThousands(q.value(2).toString()), FormatThousands(q.value(3).toString()),
                       q.value(4).toString().trimmed()};
}

// Puts two fixed entries around the stored groups: an empty code for all partners at the top, and
// "0" for those without a group at the end.
QList<GroupEntry> GroupFilterEntries(Database& db)
{
    db.EnsureConnected();
    QList<GroupEntry> entries{{QString(), QStringLiteral("거래처 전체보기")}};
    QSqlQuery q = db.select(
        QStringLiteral(R"(SELECT member_group_srl, group_name FROM "member_group" ORDER BY member_group_srl)"));
    while (q.next())
        entries.append({q.value(0).toString().trimmed(), q.value(1).toString().trimmed()});
    entries.append({QStringLiteral("0"), QStringLiteral("그룹 미설정 거래처")});
    return entries;
}

QStringList DetailHeaders()
{
    return {QStringLiteral("품목번호"),         QStringLiteral("품 명"),
            QStringLiteral("규 격"),            QStringLiteral("단 가"),
            QStringLiteral("박 스"),            QStringLiteral("볼"),
            QStringLiteral("낱 개"),            QStringLiteral("주문수정Flag"),
            QStringLiteral("볼입량"),           QStringLiteral("박스입량"),
            QStringLiteral("출 고 박 스 수 량"), QStringLiteral("출 고   볼   수 량"),
            QStringLiteral("출 고 낱 개 수 량"), QStringLiteral("출고수정Flag"),
            QStringLiteral("가격수정Flag"),     QStringLiteral("수정전주문수량"),
            QStringLiteral("수정전출고수량"),   QStringLiteral("수정전단가")};
}

// Columns left at 0 still carry values, such as the pack sizes that DetailLineAmount reads.
QList<int> DetailWidths()
{
    QList<int> w(DetailCol::Count, 0);
    w[DetailCol::GoodsName] = 250;
    w[DetailCol::StandardSize] = 140;
    w[DetailCol::Price] = 65;
    w[DetailCol::Cases] = 60;
    w[DetailCol::Packs] = 60;
    w[DetailCol::Pieces] = 60;
    return w;
}

// Returns the lines of one order, or no rows when the date reads as 0 or the sale number is 0.
// Ordered and delivered quantities are each split into cases, packs and pieces.
std::vector<QStringList> DetailRows(Database& db, const QString& regdate, qint64 saleNo)
{
    std::vector<QStringList> rows;
    if (TextToInt64(regdate) == 0 || saleNo == 0)
        return rows;
    db.EnsureConnected();
    QSqlQuery q = db.select(QStringLiteral(R"(
        SELECT goods_srl, goods_name, standard_size, order_price, ball_in_ea, box_in_ea,
               order_quantity, delivery_quantity
        FROM "sale_detail_tmp" WHERE regdate = :vregdate AND sale_no = :vsaleno
        ORDER BY detail_no, goods_srl)"),
                            {{"vregdate", regdate}, {"vsaleno", saleNo}});
    auto n = [](qint64 v) { return FormatThousands(v); };
    while (q.next()) {
        // The pack sizes come from the order line itself, and the same two sizes split both
        // quantities.
        const qint64 ball = q.value(4).toLongLong();
        const qint64 box = q.value(5).toLongLong();
        const QuantitySplit ordered = SplitQuantity(q.value(6).toLongLong(), box, ball);
        const QuantitySplit delivered = SplitQuantity(q.value(7).toLongLong(), box, ball);
        // Starts with an empty string in every column, so the edit flags and the before-edit
        // values stay blank here.
        QStringList r(DetailCol::Count);
        r[DetailCol::GoodsSrl] = q.value(0).toString().trimmed();
        r[DetailCol::GoodsName] = q.value(1).toString().trimmed();
        r[DetailCol::StandardSize] = q.value(2).toString().trimmed();
        r[DetailCol::Price] = FormatThousands(q.value(3).toString());
        r[DetailCol::Cases] = n(ordered.cases);
        r[DetailCol::Packs] = n(ordered.packs);
        r[DetailCol::Pieces] = n(ordered.pieces);
        r[DetailCol::BallInEa] = QString::number(ball);
        r[DetailCol::BoxInEa] = QString::number(box);
        r[DetailCol::OutCases] = n(delivered.cases);
        r[DetailCol::OutPacks] = n(delivered.packs);
        r[DetailCol::OutPieces] = n(delivered.pieces);
        rows.push_back(std::move(r));
    }
    return rows;
}

// Works from the cells and not from the database, so it follows whatever the row currently holds.
// The result is empty when the piece count or the product cannot be computed, which callers must
// tell apart from an amount of 0.
std::optional<qint64> DetailLineAmount(const QStringList& row)
{
    // The cells hold stored BIGINT values; an unreadable one counts 0.
    auto v = [&](int col) {
        bool ok = false;
        // A row too short to have the column counts as 0 there, just like unreadable text.
        const qint64 n = col < row.size() ? IntTextOr(row.at(col), QStringLiteral("0")).toLongLong(&ok) : 0;
        return ok ? n : 0;
    };
    const QuantitySplit s{v(DetailCol::Cases), v(DetailCol::Packs), v(DetailCol::Pieces)};
    const std::optional<qint64> pieces = QuantityPieces(s, v(DetailCol::BoxInEa), v(DetailCol::BallInEa));
    return pieces ? mulChecked(*pieces, v(DetailCol::Price)) : std::nullopt;
}

// Cancels only orders in a state below 2 and reports AlreadyProcessed for one that is missing or
// further on. The order is read first, then deleted, then logged, because the log text needs data
// that the deletion removes.
BoardCancelResult CancelBoardOrder(Database& db, const Station& station, const BoardCancelRequest& request)
{
    db.EnsureConnected();
    // Spans the deletions and the log entry, so that they are committed together.
    Transaction tx(db);
    const Params key{{"vregdate", request.regdate}, {"vsaleno", request.saleNo}};
    // Orders in picking belong to the picking system now; they are not cancelled here.
    QSqlQuery master = db.select(QStringLiteral(R"(SELECT regtime, sale_name FROM "sale_master_tmp"
                                                   WHERE regdate = :vregdate AND sale_no = :vsaleno
                                                     AND delivery_state < 2)"),
                                 key);
    if (!master.next()) {
        tx.commit(); // nothing written; an enclosing transaction goes on
        return BoardCancelResult::AlreadyProcessed;
    }
    // Copied out before finish(), after which the query's values can no longer be read.
    const QString regtime = master.value(0).toString().trimmed();
    const QString saleName = master.value(1).toString().trimmed();
    master.finish();

    // The note keeps a readable copy of the order: a heading with company, date and title, then
    // one line for each item with its quantity and price, separated by carriage returns.
    QString note = QStringLiteral("<< 주문취소 >>\r[") + request.company + QStringLiteral("] [") +
                   FormatDateText(request.regdate, QStringLiteral("-")) + QStringLiteral("] [") + request.title +
                   u']';
    QSqlQuery lines = db.select(QStringLiteral(R"(SELECT goods_name, goods_srl, order_quantity, order_price
                                                  FROM "sale_detail_tmp"
                                                  WHERE regdate = :vregdate AND sale_no = :vsaleno
                                                  ORDER BY detail_no)"),
                                key);
    while (lines.next())
        note += QStringLiteral("\r[품명] ") + lines.value(0).toString().trimmed() + u'(' +
                lines.value(1).toString().trimmed() + QStringLiteral("), [주문] ") +
                FormatThousands(lines.value(2).toString()) + QStringLiteral(", [단가] ") +
                FormatThousands(lines.value(3).toString());
    lines.finish();

    // The state condition again: another station may have sent it to picking meanwhile.
    if (db.ExecCommand(QStringLiteral(R"(DELETE FROM "sale_master_tmp"
                                         WHERE regdate = :vregdate AND sale_no = :vsaleno AND delivery_state < 2)"),
                       key) != 1) {
        // The delete matched no row, so the order's lines are left alone and no log entry is
        // written.
        tx.commit();
        return BoardCancelResult::AlreadyProcessed;
    }
    // Runs only after the master row is really gone. The count is not checked, so an order without
    // lines can be cancelled too.
    db.ExecCommand(QStringLiteral(R"(DELETE FROM "sale_detail_tmp" WHERE regdate = :vregdate AND sale_no = :vsaleno)"),
                   key);

    // Uses the time and name read before the deletion, and records the station's staff member as
    // the one who cancelled.
    WriteOrderLog(db, request.regdate, regtime, request.saleNo, QStringLiteral("d"), saleName, note,
                  TextToInt64(station.StaffSrl), station.StaffName);
    tx.commit();
    return BoardCancelResult::Cancelled;
}

} // namespace velmora
