/*
 * Stores one partner and one open order with two lines by plain SQL, so that printing code can
 * read them back from the tables. The two functions are tied together only by the partner number,
 * which defaults to 7 in both; a caller who changes one has to change the other.
 */
#pragma once
// The fixture order of the printing tests, stored: partner 7 한빛상회 with its address,
// the open order 20240105 / 12 with two lines (see sheet_bytes.h for its sheet).

#include "core/database.h"

namespace velmora::test {

// Only partner 7 gets the telephone printed on the expected sheet. Others get one built from their
// number, padded to three digits: partner 8 has 02-555-9008.
inline void insertPrintPartner(Database& db, qint64 srl = 7, qint64 totalTab = 10000, qint64 lastPay = 0)
{
    db.ExecCommand(QStringLiteral(R"(INSERT INTO "member"
        (member_srl, user_company, user_tel, user_sido, user_gugun, user_dong, user_ri, user_bunji, user_apt,
         total_tab, last_pay_price, last_pay_date)
        VALUES (:vsrl, '한빛상회', :vtel, '서울시', '강남구', '역삼동', '', '12-3', '아파트 101호',
                :vtab, :vpay, '2024-01-02'))"),
                   {{"vsrl", srl},
                    // telephones are unique among partners
                    {"vtel", srl == 7 ? QStringLiteral("02-555-0101") : QStringLiteral("02-555-9%1").arg(srl, 3, 10, QChar(u'0'))},
                    {"vtab", totalTab},
                    {"vpay", lastPay}});
}

inline void insertPrintOrder(Database& db, const QString& regdate = QStringLiteral("20240105"),
                             qint64 saleNo = 12, qint64 member = 7)
{
    db.ExecCommand(QStringLiteral(R"(INSERT INTO "sale_master_tmp"
        (regdate, regtime, sale_no, sale_name, member_srl, sale_type, delivery_state)
        VALUES (:vregdate, '093015', :vsaleno, '주문', :vmember, 0, 1))"),
                   {{"vregdate", regdate}, {"vsaleno", saleNo}, {"vmember", member}});
    // One statement serves both lines; only the bound values differ.
    const char* sql = R"(INSERT INTO "sale_detail_tmp"
        (regdate, sale_no, goods_srl, goods_name, order_quantity, order_price, box_in_ea, ball_in_ea, detail_no)
        VALUES (:vregdate, :vsaleno, :vgoods, :vname, :vqty, :vprice, :vbox, :vball, :vno))";
    // Stored out of order: the sheet sorts by detail_no.
    db.ExecCommand(QString::fromUtf8(sql), {{"vregdate", regdate},
                                            {"vsaleno", saleNo},
                                            {"vgoods", 2},
                                            {"vname", QStringLiteral("똠뷁가")},
                                            {"vqty", 3},
                                            {"vprice", 500},
                                            {"vbox", 0},
                                            {"vball", 0},
                                            {"vno", 2}});
    // Printed first although stored second, as its detail_no is 1. Its 25 pieces at 12 per case
    // make 2 cases, no inner pack and 1 single, worth 25 × 1,200 = 30,000. The other line has pack
    // sizes of 0, so its 3 pieces all count as singles, worth 1,500.
    db.ExecCommand(QString::fromUtf8(sql), {{"vregdate", regdate},
                                            {"vsaleno", saleNo},
                                            {"vgoods", 1},
                                            {"vname", QStringLiteral("신라면")},
                                            {"vqty", 25},
                                            {"vprice", 1200},
                                            {"vbox", 12},
                                            {"vball", 6},
                                            {"vno", 1}});
}

} // namespace velmora::test
