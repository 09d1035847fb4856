/*
 * Fills the tables with plain SQL, so a test starts from known rows without relying on the goods
 * code it checks. Call insertCatalogue before insertGoodsItem if a goods item is to resolve its
 * links: the GoodsSpec defaults point at category 1, subcategory 1 and maker 2, which it writes.
 * The numbers are fixed, and tests count on them when they expect the next free one. The functions
 * are inline so that several sources can include the header.
 */
#pragma once
// The small catalogue the goods tests share: levels 71 to 80 and three online kinds,
// two categories with subcategories, two makers, a supplier and a few goods.

#include "core/database.h"

#include <QString>

namespace velmora::test {

// Parameter names go without the colon: {"vn", n} fills :vn.
inline void exec(Database& db, const QString& sql, const Params& p = {})
{
    db.ExecCommand(sql, p);
}

// Pass a shorter list to leave company levels out. Names count from 70, so level 71 is "등급1".
inline void insertLevels(Database& db, QList<qint64> company = {71, 72, 73, 74, 75, 76, 77, 78, 79, 80})
{
    for (qint64 n : company)
        exec(db,
             QStringLiteral(
                 R"(INSERT INTO "member_level" (member_level_srl, name, user_type) VALUES (:vn, :vname, 2))"),
             {{"vn", n}, {"vname", QStringLiteral("등급%1").arg(n - 70)}});
    for (qint64 n : {91, 92, 93, 94})
        exec(db,
             QStringLiteral(
                 R"(INSERT INTO "member_level" (member_level_srl, name, user_type) VALUES (:vn, :vname, 0))"),
             {{"vn", n}, {"vname", QStringLiteral("온라인%1").arg(n - 90)}});
}

inline void insertCatalogue(Database& db)
{
    exec(db, QStringLiteral(
                 R"(INSERT INTO "menu" (menu_srl, title, orderlist) VALUES (1, '라면', 1), (2, '음료', 2))"));
    // Subcategory numbers run on over both categories, while orderlist starts again at 1 in each.
    exec(db, QStringLiteral(R"(INSERT INTO "menu_item" (menu_item_srl, menu_srl, name, orderlist)
                               VALUES (1, 1, '봉지라면', 1), (2, 1, '컵라면', 2), (3, 2, '탄산', 1))"));
    // Maker 1 is the default row: goods of a deleted maker are moved to it.
    exec(
        db,
        QStringLiteral(
            R"(INSERT INTO "maker" (maker_srl, name) VALUES (1, '제조사분류안됨'), (2, '가온식품'), (3, '나래음료'))"));
    // Partner 50 is the default member of the purchase and delivery helpers in the catalogue test.
    exec(db, QStringLiteral(R"(INSERT INTO "member" (member_srl, user_company, user_type, user_level)
                               VALUES (50, '대한물산', 1, 111))"));
}

// Tests fill this with designated initializers, which must follow the order of declaration; moving
// a field breaks the calls that name it out of turn.
struct GoodsSpec
{
    qint64 srl = 1;
    QString name = QStringLiteral("신라면");
    qint64 menu = 1, item = 1, maker = 2;
    // An empty ea is replaced on insert by a barcode made from srl; ball and box are stored as
    // given.
    QString ea{}, ball{}, box{};
    qint64 boxIn = 0, ballIn = 0, stock = 0, purchase = 0, standard = 0;
    QString saleStop = QStringLiteral("Y");
    qint64 typeNew = 0, typeEvent = 0;
    // False leaves the goods item without a goods_price row, and price is then ignored.
    bool priceRow = true;
    qint64 price = 0; // every company price
};

inline void insertGoodsItem(Database& db, const GoodsSpec& g)
{
    // The made-up piece barcode is "88" and srl padded to six digits, so goods 1 gets 88000001 and
    // goods with different numbers do not share one.
    exec(db, QStringLiteral(R"(INSERT INTO "goods" (goods_srl, menu_srl, menu_item_srl, goods_name, maker_srl,
            ea_barcode, ball_barcode, box_barcode, ball_in_ea, box_in_ea, system_stock, purchase_price, standard_price,
            sale_stop, vat_type, delivery_unit, delivery_ea, type_new, type_event, standard_size, unit)
        VALUES (:vsrl, :vmenu, :vitem, :vname, :vmaker, :vea, :vball, :vbox, :vballin, :vboxin, :vstock, :vpurchase,
            :vstandard, :vstop, 'Y', 'ea', 1, :vnew, :vevent, '120g', 'EA'))"),
         {{"vsrl", g.srl},
          {"vmenu", g.menu},
          {"vitem", g.item},
          {"vname", g.name},
          {"vmaker", g.maker},
          {"vea", g.ea.isEmpty() ? QStringLiteral("88%1").arg(g.srl, 6, 10, QLatin1Char('0')) : g.ea},
          {"vball", g.ball},
          {"vbox", g.box},
          {"vballin", g.ballIn},
          {"vboxin", g.boxIn},
          {"vstock", g.stock},
          {"vpurchase", g.purchase},
          {"vstandard", g.standard},
          {"vstop", g.saleStop},
          {"vnew", g.typeNew},
          {"vevent", g.typeEvent}});
    if (!g.priceRow)
        return;
    // The one price also goes into the three consumer prices, so a column that an edit leaves
    // alone still shows it afterwards.
    exec(db,
         QStringLiteral(
             R"(INSERT INTO "goods_price" (goods_srl, company_price1, company_price2, company_price3,
            company_price4, company_price5, company_price6, company_price7, company_price8, company_price9,
            company_price10, consumer_price8, consumer_price9, consumer_price10)
        VALUES (:vsrl, :vp, :vp, :vp, :vp, :vp, :vp, :vp, :vp, :vp, :vp, :vp, :vp, :vp))"),
         {{"vsrl", g.srl}, {"vp", g.price}});
}

// The value comes back as text, so tests write expected numbers as strings.
inline QString value(Database& db, const QString& sql, const Params& p = {})
{
    return db.QueryValue(sql, p);
}

} // namespace velmora::test
