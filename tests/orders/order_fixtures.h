/*
 * Inserts ready-made rows into a test database, so that a test states only the values it cares
 * about. A test fills PartnerRow or GoodsRow, whose defaults complete the row, and passes it to
 * the matching builder; discounts, last prices and staff take plain arguments. Goods carry their
 * level prices along: addGoods hands them to setPrices, which can also be called later to change
 * them. Apart from setPrices, the builders insert without looking for an existing row, so a test
 * that adds several partners or goods must give each its own srl.
 */
#pragma once
// Small builders for the rows orders are made of: partners, goods with level prices,
// discounts, last prices, staff.

#include "core/database.h"

#include <array>
#include <optional>

namespace velmora::test {

struct PartnerRow
{
    qint64 srl = 1;
    QString company = QStringLiteral("가나상회");
    QString tel = QStringLiteral("0311234567");
    // An empty literal is not a null QString, a difference Qt keeps; a field left as QString()
    // would be null.
    QString password = QStringLiteral("");
    qint64 level = 80;
    QString factory = QStringLiteral("N");
    QString discountCheck = QStringLiteral("N");
    QString allow = QStringLiteral("Y");
    qint64 group = 0;
    qint64 userType = 2;
    qint64 totalTab = 0;
};

inline void addPartner(Database& db, const PartnerRow& p)
{
    // The phone number is written twice, as user_id and as user_tel, and the company also serves
    // as user_name. A test that looks a partner up by user_id must therefore use tel. The address
    // is the same for each partner.
    db.ExecCommand(
        QStringLiteral(R"(INSERT INTO "member" (member_srl, user_id, user_password, user_company, user_name,
        user_tel, user_level, factory_type, discount_check, user_allow, user_group, user_type, total_tab,
        user_sido, user_gugun, user_dong, user_ri, user_bunji, user_apt)
        VALUES (:vsrl, :vtel, :vpassword, :vcompany, :vcompany, :vtel, :vlevel, :vfactory, :vcheck, :vallow, :vgroup,
        :vtype, :vtab, '경기', '수원시', '매탄동', '-', '12', '가동'))"),
        {{"vsrl", p.srl},
         {"vtel", p.tel},
         {"vpassword", p.password},
         {"vcompany", p.company},
         {"vlevel", p.level},
         {"vfactory", p.factory},
         {"vcheck", p.discountCheck},
         {"vallow", p.allow},
         {"vgroup", p.group},
         {"vtype", p.userType},
         {"vtab", p.totalTab}});
}

// The order of the fields matters to callers: designated initializers, as in addDeviceGoods, must
// name them in the order of declaration, so moving a field can stop them from compiling.
struct GoodsRow
{
    qint64 srl = 1;
    QString name = QStringLiteral("신라면");
    qint64 menu = 0;
    qint64 menuItem = 0;
    QString ea = QStringLiteral(""), ball = QStringLiteral(""), box = QStringLiteral("");
    qint64 ballIn = 0, boxIn = 0;
    QString size = QStringLiteral("120g");
    QString unit = QStringLiteral("개");
    QString saleStop = QStringLiteral("Y");
    qint64 typeNew = 0, typeEvent = 0;
    QString rackCol = QStringLiteral(""), rackRow = QStringLiteral("");
    qint64 stock = 0, standardPrice = 0, purchasePrice = 0;
    QString deliveryUnit = QStringLiteral("ea");
    qint64 deliveryEa = 1;
    // company_price1..10; no goods_price row when empty
    std::optional<std::array<qint64, 10>> prices{};
};

// company_price n = base + n, so every level gives a price of its own.
inline std::array<qint64, 10> levelPrices(qint64 base)
{
    std::array<qint64, 10> a{};
    // Index i holds the price of level i + 1: levelPrices(1000) runs from 1001 at index 0 to 1010
    // at index 9.
    for (int i = 0; i < 10; ++i)
        a[i] = base + i + 1;
    return a;
}

// Replaces the prices of one goods item; the goods row itself is not touched.
inline void setPrices(Database& db, qint64 goods, const std::array<qint64, 10>& p)
{
    Params params{{"vsrl", goods}};
    // Builds the names vp1 to vp10 to match the placeholders of the INSERT below, so p[0] ends up
    // in company_price1.
    for (int i = 0; i < 10; ++i)
        params.insert(QStringLiteral("vp%1").arg(i + 1), p[i]);
    // The old row goes first, so a repeated call leaves one price row per item. The DELETE gets a
    // map of its own, since it has no placeholders for the prices.
    db.ExecCommand(QStringLiteral(R"(DELETE FROM "goods_price" WHERE goods_srl = :vsrl)"), {{"vsrl", goods}});
    db.ExecCommand(
        QStringLiteral(
            R"(INSERT INTO "goods_price" (goods_srl, company_price1, company_price2, company_price3,
        company_price4, company_price5, company_price6, company_price7, company_price8, company_price9, company_price10)
        VALUES (:vsrl, :vp1, :vp2, :vp3, :vp4, :vp5, :vp6, :vp7, :vp8, :vp9, :vp10))"),
        params);
}

inline void addGoods(Database& db, const GoodsRow& g)
{
    db.ExecCommand(
        QStringLiteral(
            R"(INSERT INTO "goods" (goods_srl, menu_srl, menu_item_srl, goods_name, standard_size, unit,
        ea_barcode, ball_barcode, ball_in_ea, box_barcode, box_in_ea, system_stock, standard_price, purchase_price,
        sale_stop, delivery_unit, delivery_ea, rack_col, rack_row, type_new, type_event)
        VALUES (:vsrl, :vmenu, :vitem, :vname, :vsize, :vunit, :vea, :vball, :vballin, :vbox, :vboxin, :vstock, :vstd,
        :vpur, :vstop, :vdunit, :vdea, :vcol, :vrow, :vnew, :vevent))"),
        {{"vsrl", g.srl},
         {"vmenu", g.menu},
         {"vitem", g.menuItem},
         {"vname", g.name},
         {"vsize", g.size},
         {"vunit", g.unit},
         {"vea", g.ea},
         {"vball", g.ball},
         {"vballin", g.ballIn},
         {"vbox", g.box},
         {"vboxin", g.boxIn},
         {"vstock", g.stock},
         {"vstd", g.standardPrice},
         {"vpur", g.purchasePrice},
         {"vstop", g.saleStop},
         {"vdunit", g.deliveryUnit},
         {"vdea", g.deliveryEa},
         {"vcol", g.rackCol},
         {"vrow", g.rackRow},
         {"vnew", g.typeNew},
         {"vevent", g.typeEvent}});
    // Without prices no goods_price row is written at all, which is not the same as a row of
    // zeros.
    if (g.prices)
        setPrices(db, g.srl, *g.prices);
}

// The two goods items the device sessions order: 새우깡 (piece barcode 8801, 6 to a bundle,
// 24 to a box, subcategory 1/2, level prices from 1,000) and 감자깡 (from 2,000).
inline void addDeviceGoods(Database& db)
{
    addGoods(db, {.srl = 1,
                  .name = QStringLiteral("새우깡"),
                  .menu = 1,
                  .menuItem = 2,
                  .ea = QStringLiteral("8801"),
                  .ballIn = 6,
                  .boxIn = 24,
                  .prices = levelPrices(1000)});
    // This item keeps the defaults for the rest: no barcodes, menu 0, and 0 for both pack sizes.
    // The two items thus cover goods with and without bundles.
    addGoods(db, {.srl = 2, .name = QStringLiteral("감자깡"), .prices = levelPrices(2000)});
}

// The discount is passed on as text, exactly as the test wrote it.
inline void addDiscount(Database& db, qint64 menu, qint64 menuItem, qint64 member, const QString& discount)
{
    db.ExecCommand(
        QStringLiteral(R"(INSERT INTO "menu_item_discount" (menu_srl, menu_item_srl, member_srl, discount)
        VALUES (:vmenu, :vitem, :vmember, :vdiscount))"),
        {{"vmenu", menu}, {"vitem", menuItem}, {"vmember", member}, {"vdiscount", discount}});
}

// Adds a row and does not update one, so a second call for the same partner and goods is another
// INSERT.
inline void addLastPrice(Database& db, qint64 member, qint64 goods, qint64 price)
{
    db.ExecCommand(QStringLiteral(R"(INSERT INTO "last_factory" (member_srl, goods_srl, factory_price)
        VALUES (:vmember, :vgoods, :vprice))"),
                   {{"vmember", member}, {"vgoods", goods}, {"vprice", price}});
}

// Name, password and phone are three strings in a row, so swapped arguments still compile.
inline void addStaff(Database& db, qint64 srl, const QString& name, const QString& password,
                     const QString& hp)
{
    db.ExecCommand(QStringLiteral(R"(INSERT INTO "officeman" (officeman_srl, man_name, man_password, man_hp)
        VALUES (:vsrl, :vname, :vpassword, :vhp))"),
                   {{"vsrl", srl}, {"vname", name}, {"vpassword", password}, {"vhp", hp}});
}

inline QString value(Database& db, const QString& sql, const Params& params = {})
{
    return db.QueryValue(sql, params, QStringLiteral("<none>"));
}

} // namespace velmora::test
