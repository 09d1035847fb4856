/*
 * Supplies the partner search, postal code and trade history grids with headings, column widths
 * and rows of text, plus two small partner look-ups. Cells are matched to headings and widths by
 * position, so a select list, its row building and both lists have to change together. A history
 * row carries its order's date and number, which HistoryLines takes to list the goods of that
 * order. The queries only read, and search words and keys are passed as bound values.
 */
#include "partners/partner_lookup.h"

#include "core/text.h"
#include "orders/quantity.h"
#include "partners/partner_store.h"

namespace velmora {

// Takes the first 21 columns of the member grid and adds two. MemberSearchRows fills cells 0 to 20
// in that same order and puts user_level in 21 and discount_check in 22, so a column inserted
// among the member headings shifts this grid too.
QStringList SearchHeaders()
{
    QStringList h = MemberHeaders().mid(0, 21);
    h << QStringLiteral("등급코드") << QStringLiteral("할인적용");
    return h;
}

// The two added columns get width 0: the row carries their codes without giving them room on
// screen.
QList<int> SearchWidths()
{
    QList<int> w = MemberWidths().mid(0, 21);
    w << 0 << 0;
    return w;
}

// The first heading is empty to match the empty cell ZipcodeRows puts at the front of each row.
QStringList ZipHeaders()
{
    return {QString(),
            QStringLiteral("우편번호"),
            QStringLiteral("시.도"),
            QStringLiteral("구.군"),
            QStringLiteral("읍.면.동"),
            QStringLiteral("리"),
            QStringLiteral("아파트.건물명"),
            QStringLiteral("시작번지"),
            QStringLiteral("끝번지")};
}

QList<int> ZipWidths()
{
    return {20, 70, 60, 120, 100, 100, 140, 70, 70};
}

QStringList HistoryHeaders()
{
    return {QStringLiteral("전표번호(sale_no)"),
            QStringLiteral("일 자"),
            QStringLiteral("시 간"),
            QStringLiteral("내 용"),
            QStringLiteral("구분"),
            QStringLiteral("전미수금액"),
            QStringLiteral("거래금액"),
            QStringLiteral("결제금액"),
            QStringLiteral("할인금액"),
            QStringLiteral("미수금액"),
            QStringLiteral("비고사항"),
            QStringLiteral("일자(regdate)"),
            QStringLiteral("입금구분코드"),
            QStringLiteral("거래구분코드")};
}

// Columns 0, 11, 12 and 13 have width 0. They hold the order number, the order's date and the two
// type codes, which belong to the row but are not meant to be read in the grid.
QList<int> HistoryWidths()
{
    return {0, 80, 65, 145, 50, 90, 90, 90, 90, 90, 200, 0, 0, 0};
}

QStringList HistoryLineHeaders()
{
    return {QStringLiteral("전표번호(sale_no)"),
            QStringLiteral("품목번호"),
            QStringLiteral("품 명"),
            QStringLiteral("규 격"),
            QStringLiteral("단 위"),
            QStringLiteral("기준단가"),
            QStringLiteral("단 가"),
            QStringLiteral("박 스"),
            QStringLiteral("볼"),
            QStringLiteral("낱 개"),
            QStringLiteral("박스입량"),
            QStringLiteral("볼입량"),
            QStringLiteral("일자(regdate)")};
}

// The zero widths fall on the order number, goods number, the two pack sizes and the order date.
QList<int> HistoryLineWidths()
{
    return {0, 0, 160, 100, 80, 60, 50, 45, 45, 45, 0, 0, 0};
}

// Lists partners of user_type 2 only; an empty keyword lists them all. The left joins keep
// partners without a level or a manager, with an empty name in that cell. The level is joined on
// number and user_type together, so a level of another kind with the same number does not match.
std::vector<QStringList> MemberSearchRows(Database& db, const QString& keyword)
{
    QString sql = QStringLiteral(R"(SELECT m.member_srl, m.user_company, m.user_tel, m.user_hp, m.user_income,
       m.total_tab, m.last_pay_price, m.total_discount, COALESCE(l.name, ''), m.user_name, m.factory_type,
       m.sunday_week, m.monday_week, m.tuesday_week, m.wednesday_week, m.thursday_week, m.friday_week,
       m.saturday_week, COALESCE(o.man_name, ''), m.user_sido, m.user_gugun, m.user_dong, m.user_ri,
       m.user_bunji, m.user_apt, m.regdate, m.user_level, m.discount_check
  FROM "member" m
  LEFT JOIN "member_level" l ON l.member_level_srl = m.user_level AND l.user_type = m.user_type
  LEFT JOIN "officeman" o ON o.officeman_srl = m.manager
 WHERE m.user_type = 2)");
    Params p;
    if (!keyword.trimmed().isEmpty()) {
        // The brackets around the OR terms are needed: AND binds tighter, and without them a match
        // on name or telephone would bypass the user_type condition. The ESCAPE character goes
        // with the pattern likePattern builds.
        sql += QStringLiteral(
            R"( AND (m.user_company LIKE :vkeyword ESCAPE '\' OR m.user_name LIKE :vkeyword ESCAPE '\'
                                  OR m.user_tel LIKE :vkeyword ESCAPE '\' OR m.user_hp LIKE :vkeyword ESCAPE '\'))");
        p.insert(QStringLiteral("vkeyword"), Database::likePattern(keyword.trimmed()));
    }
    // The partner number comes last so that equal company names keep a fixed order.
    sql += QStringLiteral(" ORDER BY m.user_level, m.user_company, m.member_srl");
    std::vector<QStringList> rows;
    QSqlQuery q = db.select(sql, p);
    while (q.next()) {
        QStringList row;
        for (int i = 0; i <= 10; ++i)
            row << TrimmedText(q, i);
        // Columns 11 to 17 are the weekday flags from Sunday to Saturday. Only 1 gives a mark; 0
        // and NULL both leave the cell empty.
        for (int i = 11; i <= 17; ++i)
            row << (q.value(i).toLongLong() == 1 ? QStringLiteral("●") : QString());
        row << TrimmedText(q, 18);
        // Six address columns become a single cell, which is why query column 25 ends up as cell
        // 20.
        QStringList address;
        for (int i = 19; i <= 24; ++i)
            address << q.value(i).toString();
        row << JoinAddress(address) << RegdateText(TrimmedText(q, 25)) << TrimmedText(q, 26)
            << TrimmedText(q, 27);
        rows.push_back(row);
    }
    return rows;
}

// A blank keyword returns no rows, unlike the member search, so an empty field does not load the
// whole postal code table.
std::vector<QStringList> ZipcodeRows(Database& db, const QString& keyword, bool byDistrict)
{
    std::vector<QStringList> rows;
    if (keyword.trimmed().isEmpty())
        return rows;
    // A column name cannot be a bound value, so it is put into the text, chosen from these two
    // fixed names.
    const QString column = byDistrict ? QStringLiteral("gugun") : QStringLiteral("dong");
    QSqlQuery q = db.select(QStringLiteral(R"(SELECT zipcode, sido, gugun, dong, ri, bldg, st_bunji, ed_bunji
        FROM "zipcode" WHERE %1 LIKE :vkeyword ESCAPE '\' ORDER BY sido, gugun, dong, ri)")
                                .arg(column),
                            {{"vkeyword", Database::likePattern(keyword.trimmed())}});
    while (q.next()) {
        QStringList row{QString()};
        for (int i = 0; i <= 7; ++i)
            row << TrimmedText(q, i);
        rows.push_back(row);
    }
    return rows;
}

// Both statements return the same 13 columns in the same order, so one loop reads either ledger by
// position. The period goes by the day of recording with both ends included, while the order is
// looked up by its own regdate and number.
std::vector<QStringList> HistoryRows(Database& db, bool supplier, qint64 memberSrl, const QDate& from,
                                     const QDate& to, int dataType)
{
    // The order's title and kind come from one index look-up each: as a join, PostgreSQL
    // would rather read every order ever taken into a hash for a busy partner's year.
    const QString sql = supplier ? QStringLiteral(R"(SELECT s.buy_no, s.save_regdate, s.save_regtime,
            (SELECT o.buy_name FROM "buy_master" o WHERE o.regdate = s.regdate AND o.buy_no = s.buy_no), s.datatype,
            (SELECT o.buy_type FROM "buy_master" o WHERE o.regdate = s.regdate AND o.buy_no = s.buy_no),
            s.total_tab, s.buy_price, s.pay_price, s.discount_price, s.end_total_tab, s.note1, s.regdate
          FROM "buy_settlement" s)")
                                 : QStringLiteral(R"(SELECT s.sale_no, s.save_regdate, s.save_regtime,
            (SELECT o.sale_name FROM "sale_master" o WHERE o.regdate = s.regdate AND o.sale_no = s.sale_no), s.datatype,
            (SELECT o.sale_type FROM "sale_master" o WHERE o.regdate = s.regdate AND o.sale_no = s.sale_no),
            s.total_tab, s.sale_price, s.pay_price, s.discount_price, s.end_total_tab, s.note1, s.regdate
          FROM "sale_settlement" s)");
    QString where =
        QStringLiteral(" WHERE s.member_srl = :vmembersrl AND s.save_regdate BETWEEN :vdate1 AND :vdate2");
    Params p{{"vmembersrl", memberSrl},
             {"vdate1", from.toString(QStringLiteral("yyyyMMdd"))},
             {"vdate2", to.toString(QStringLiteral("yyyyMMdd"))}};
    // A negative dataType means no filter; 0 is a real datatype and does filter.
    if (dataType >= 0) {
        where += QStringLiteral(" AND s.datatype = :vdatatype");
        p.insert(QStringLiteral("vdatatype"), dataType);
    }
    std::vector<QStringList> rows;
    QSqlQuery q = db.select(
        sql + where + QStringLiteral(" ORDER BY s.save_regdate, s.save_regtime, s.settlement_srl"), p);
    while (q.next()) {
        // A NULL order type therefore means no order was found. Such a row gets a fixed title and
        // type 0.
        const bool matched = !q.value(5).isNull(); // the kind is never NULL in a stored order
        const qint64 dt = q.value(4).toLongLong();
        const qint64 saleType = matched ? q.value(5).toLongLong() : 0;
        QString kind;
        // The payment test comes first, so a payment booked against a return order is still shown
        // as a payment. A return is recognised by the order's type, not by the row's datatype.
        if (dt == 2)
            kind = supplier ? QStringLiteral("결제") : QStringLiteral("수금");
        else if (saleType == 1)
            kind = QStringLiteral("반품");
        else
            kind = supplier ? QStringLiteral("입고") : QStringLiteral("출고");
        // Query columns 4 and 5 move to the last two cells as codes, so the balance and amounts
        // land one cell earlier than they were selected: total_tab, column 6, becomes cell 5.
        rows.push_back({TrimmedText(q, 0), FormatDateText(TrimmedText(q, 1), QStringLiteral("-")),
                        FormatTimeText(TrimmedText(q, 2), QStringLiteral(":")),
                        matched ? TrimmedText(q, 3) : QStringLiteral("입금"), kind, TrimmedText(q, 6),
                        TrimmedText(q, 7), TrimmedText(q, 8), TrimmedText(q, 9), TrimmedText(q, 10),
                        TrimmedText(q, 11), TrimmedText(q, 12), QString::number(dt),
                        QString::number(saleType)});
    }
    return rows;
}

// `regdate` is compared as it is stored, so it must be the unformatted order date from cell 11 of
// a history row, not the formatted recording date in cell 1.
std::vector<QStringList> HistoryLines(Database& db, bool supplier, const QString& regdate, qint64 saleNo)
{
    const QString sql = supplier
                            ? QStringLiteral(R"(SELECT buy_no, goods_srl, goods_name, standard_size, unit,
            standard_price, delivery_price, delivery_quantity, box_in_ea, ball_in_ea, regdate FROM "buy_detail"
            WHERE regdate = :vregdate AND buy_no = :vsaleno ORDER BY detail_no, goods_name)")
                            : QStringLiteral(R"(SELECT sale_no, goods_srl, goods_name, standard_size, unit,
            standard_price, delivery_price, delivery_quantity, box_in_ea, ball_in_ea, regdate FROM "sale_detail"
            WHERE regdate = :vregdate AND sale_no = :vsaleno ORDER BY detail_no, goods_name)");
    std::vector<QStringList> rows;
    QSqlQuery q = db.select(sql, {{"vregdate", regdate}, {"vsaleno", saleNo}});
    while (q.next()) {
        // The delivered quantity is stored as one number and split here by the line's box and ball
        // sizes. Those sizes are also returned, in cells 10 and 11.
        const QuantitySplit s =
            SplitQuantity(q.value(7).toLongLong(), q.value(8).toLongLong(), q.value(9).toLongLong());
        rows.push_back({TrimmedText(q, 0), TrimmedText(q, 1), TrimmedText(q, 2), TrimmedText(q, 3),
                        TrimmedText(q, 4), TrimmedText(q, 5), TrimmedText(q, 6), QString::number(s.cases),
                        QString::number(s.packs), QString::number(s.pieces), TrimmedText(q, 8),
                        TrimmedText(q, 9), TrimmedText(q, 10)});
    }
    return rows;
}

// Covers every user_type above 0, not just type 2 as MemberSearchRows does, so each hit carries
// its type for the caller to tell them apart.
QList<PartnerHit> FindPartnersByCompany(Database& db, const QString& t)
{
    QList<PartnerHit> out;
    QSqlQuery q = db.select(QStringLiteral(R"(SELECT member_srl, user_company, user_type FROM "member"
        WHERE user_type > 0 AND user_company LIKE :vkeyword ESCAPE '\' ORDER BY user_company, member_srl)"),
                            {{"vkeyword", Database::likePattern(t.trimmed())}});
    while (q.next())
        out.append({q.value(0).toLongLong(), TrimmedText(q, 1), q.value(2).toLongLong()});
    return out;
}

// The fallback text makes the answer 0 when there is no usable number, a value outside the types
// FindPartnersByCompany lists.
qint64 PartnerKind(Database& db, qint64 memberSrl)
{
    return IntTextOr(db.QueryValue(
                         QStringLiteral(R"(SELECT user_type FROM "member" WHERE member_srl = :vmembersrl)"),
                         {{"vmembersrl", memberSrl}}),
                     QStringLiteral("0"))
        .toLongLong();
}

} // namespace velmora
