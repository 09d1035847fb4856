/*
 * Writes test rows straight into the partner, goods and open order tables, and counts rows for the
 * checks afterwards. Each insert function turns one row struct into an INSERT with bound values
 * and fills some columns with fixed text. Nothing here checks that the rows fit together: a line
 * finds its order only through the same regdate and sale_no, and an order's price is not added up
 * from its lines.
 */
#include "support/order_fixtures.h"

namespace velmora::test {

void insertPartner(Database& db, const PartnerRow& p)
{
    // Takes one day's flag out of the mask as 0 or 1. With weekdays 0x3e (bits 1 to 5), day(0) and
    // day(6) give 0 and day(1) to day(5) give 1, so Monday to Friday are set.
    auto day = [&](int bit) { return qint64((p.weekdays >> bit) & 1); };
    db.ExecCommand(QStringLiteral(R"(INSERT INTO "member"
        (member_srl, user_company, user_level, user_group, factory_type, discount_check, total_tab, user_tel,
         last_pay_price, last_pay_date, user_type, sunday_week, monday_week, tuesday_week, wednesday_week,
         thursday_week, friday_week, saturday_week)
        VALUES (:vsrl, :vcompany, :vlevel, :vgroup, :vfactory, :vdiscount, :vtab, :vtel, :vpay, :vpaydate, :vtype,
                :vd0, :vd1, :vd2, :vd3, :vd4, :vd5, :vd6))"),
                   {{"vsrl", p.srl},
                    {"vcompany", p.company},
                    {"vlevel", p.level},
                    {"vgroup", p.group},
                    {"vfactory", p.factoryType},
                    {"vdiscount", p.discountCheck},
                    {"vtab", p.totalTab},
                    {"vtel", p.tel},
                    {"vpay", p.lastPayPrice},
                    {"vpaydate", p.lastPayDate},
                    {"vtype", p.userType},
                    {"vd0", day(0)},
                    {"vd1", day(1)},
                    {"vd2", day(2)},
                    {"vd3", day(3)},
                    {"vd4", day(4)},
                    {"vd5", day(5)},
                    {"vd6", day(6)}});
}

void insertGoods(Database& db, const GoodsRow& g)
{
    // Here :vball and :vbox are barcodes, and the piece counts go in as :vballin and :vboxin. In
    // insertLine() the names :vball and :vbox stand for the counts, so a binding copied from one
    // to the other would fill the wrong column.
    db.ExecCommand(QStringLiteral(R"(INSERT INTO "goods"
        (goods_srl, menu_srl, menu_item_srl, goods_name, maker_srl, standard_size, unit, ea_barcode, ball_barcode,
         ball_in_ea, box_barcode, box_in_ea, system_stock, sale_stop, delivery_unit, delivery_ea)
        VALUES (:vsrl, :vmenu, :vitem, :vname, :vmaker, '120g', 'EA', :vea, :vball, :vballin, :vbox, :vboxin,
                :vstock, 'Y', 'ea', 1))"),
                   {{"vsrl", g.srl},
                    {"vmenu", g.menu},
                    {"vitem", g.item},
                    {"vname", g.name},
                    {"vmaker", g.maker},
                    {"vea", g.eaBarcode},
                    {"vball", g.ballBarcode},
                    {"vballin", g.ball},
                    {"vbox", g.boxBarcode},
                    {"vboxin", g.box},
                    {"vstock", g.stock}});
    if (g.prices.isEmpty())
        return;
    Params p{{"vsrl", g.srl}};
    // The statement names ten price placeholders, so all ten are bound whatever the list's length.
    // Prices {900, 850} give vp1 = 900, vp2 = 850 and 0 for vp3 to vp10; entries after the tenth
    // are ignored.
    for (int i = 0; i < 10; ++i)
        p.insert(QStringLiteral("vp%1").arg(i + 1), i < g.prices.size() ? g.prices.at(i) : qint64(0));
    db.ExecCommand(QStringLiteral(R"(INSERT INTO "goods_price"
        (goods_srl, company_price1, company_price2, company_price3, company_price4, company_price5, company_price6,
         company_price7, company_price8, company_price9, company_price10)
        VALUES (:vsrl, :vp1, :vp2, :vp3, :vp4, :vp5, :vp6, :vp7, :vp8, :vp9, :vp10))"),
                   p);
}

void insertOrder(Database& db, const OrderRow& o)
{
    db.ExecCommand(QStringLiteral(R"(INSERT INTO "sale_master_tmp"
        (regdate, regtime, sale_no, sale_name, member_srl, order_type, sale_price, sale_type, delivery_state,
         delivery_no)
        VALUES (:vregdate, :vregtime, :vsaleno, :vname, :vmember, :vtype, :vprice, :vsaletype, :vstate, :vdno))"),
                   {{"vregdate", o.regdate},
                    {"vregtime", o.regtime},
                    {"vsaleno", o.saleNo},
                    {"vname", o.name},
                    {"vmember", o.member},
                    {"vtype", o.orderType},
                    {"vprice", o.price},
                    {"vsaletype", o.saleType},
                    {"vstate", o.state},
                    {"vdno", o.deliveryNo}});
}

// The line's regtime is fixed at 090000 and its delivery_state at 1, which equal OrderRow's
// defaults. An order given another regtime or state does not pass it on to its lines.
void insertLine(Database& db, const LineRow& l)
{
    db.ExecCommand(QStringLiteral(R"(INSERT INTO "sale_detail_tmp"
        (regdate, regtime, sale_no, goods_srl, goods_name, standard_size, ball_in_ea, box_in_ea, order_quantity,
         order_price, delivery_quantity, detail_no, delivery_state, delivery_unit, delivery_ea)
        VALUES (:vregdate, '090000', :vsaleno, :vgoods, :vname, '120g', :vball, :vbox, :vqty, :vprice, :vdel,
                :vdetail, 1, 'ea', 1))"),
                   {{"vregdate", l.regdate},
                    {"vsaleno", l.saleNo},
                    {"vgoods", l.goods},
                    {"vname", l.name},
                    {"vball", l.ball},
                    {"vbox", l.box},
                    {"vqty", l.quantity},
                    {"vprice", l.price},
                    {"vdel", l.delivered},
                    {"vdetail", l.detailNo}});
}

// The condition goes into the SQL as written, with its values in params, such as "sale_no = :vno"
// with vno bound to 3. It is appended after arg() has run, so a percent sign in a LIKE pattern is
// not taken for a placeholder. The table name is quoted and must match the table's case.
qint64 countRows(Database& db, const QString& table, const QString& where, const Params& params)
{
    QString sql = QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table);
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    return db.QueryValue(sql, params).toLongLong();
}

} // namespace velmora::test
