/*
 * Reads what an order window shows and turns it into grid rows or order lines. Menu and goods
 * queries yield rows of text laid out by column constants, with the partner's prices filled in by
 * a second step. For an existing order, FindOpenOrder gives the date and number that LoadSaleOrder
 * then needs to fetch its lines, together with a snapshot of the stored values. The order code
 * helpers join that date and number into one text and split it again. Nothing is kept between
 * calls, and nothing is written here.
 */
#include "orders/order_entry.h"

#include "core/text.h"
#include "orders/quantity.h"

#include <QSqlQuery>
#include <algorithm>

namespace velmora {

QStringList GoodsHeaders()
{
    // The texts stand in GoodsCol order, one for each of its 12 columns; a column added or moved
    // there needs the same change here.
    return {QStringLiteral("선택"),     QStringLiteral("품목번호"), QStringLiteral("제 품 명"),
            QStringLiteral("규 격"),    QStringLiteral("제조사"),   QStringLiteral("단 가"),
            QStringLiteral("볼입량"),   QStringLiteral("박스입량"), QStringLiteral("낱개바코드"),
            QStringLiteral("단위"),     QStringLiteral("출고단위"), QStringLiteral("출고단위수량")};
}

QList<int> GoodsWidths()
{
    // Columns not named below keep width 0. Their cells are filled all the same, since GoodsPickOf
    // reads the goods number, pack sizes and barcode back from the row.
    QList<int> w(GoodsCol::Count, 0);
    w[GoodsCol::Check] = 35;
    w[GoodsCol::GoodsName] = 230;
    w[GoodsCol::StandardSize] = 100;
    w[GoodsCol::Maker] = 120;
    w[GoodsCol::Price] = 70;
    return w;
}

QStringList SaleHeaders()
{
    // Same order as SaleCol, 16 texts; SaleRowCells fills its cells by the same constants.
    return {QStringLiteral("품목번호"), QStringLiteral("제 품 명"),         QStringLiteral("규 격"),
            QStringLiteral("단 가"),    QStringLiteral("박스수량"),         QStringLiteral("볼 수량"),
            QStringLiteral("낱개수량"), QStringLiteral("주문입력순번"),     QStringLiteral("볼입량"),
            QStringLiteral("박스입량"), QStringLiteral("낱개바코드"),       QStringLiteral("단위"),
            QStringLiteral("신규/수정구분Flag"), QStringLiteral("출고단위"), QStringLiteral("출고단위수량"),
            QStringLiteral("수정전 단가")};
}

QList<int> SaleWidths()
{
    QList<int> w(SaleCol::Count, 0);
    w[SaleCol::GoodsName] = 295;
    w[SaleCol::StandardSize] = 105;
    w[SaleCol::Price] = 70;
    w[SaleCol::Cases] = 70;
    w[SaleCol::Packs] = 60;
    w[SaleCol::Pieces] = 60;
    return w;
}

std::vector<QStringList> MenuRows(Database& db)
{
    db.EnsureConnected();
    // menu_srl settles the order of menus that share an orderlist value, so the list comes out the
    // same each time.
    QSqlQuery q = db.select(QStringLiteral(R"(SELECT menu_srl, title FROM "menu" ORDER BY orderlist, menu_srl)"));
    std::vector<QStringList> rows;
    while (q.next())
        rows.push_back({q.value(0).toString().trimmed(), q.value(1).toString().trimmed()});
    return rows;
}

std::vector<QStringList> MenuItemRows(Database& db, qint64 menuSrl)
{
    db.EnsureConnected();
    QSqlQuery q = db.select(QStringLiteral(R"(SELECT menu_srl, menu_item_srl, name FROM "menu_item"
                                              WHERE menu_srl = :vmenusrl ORDER BY orderlist, menu_item_srl)"),
                            {{"vmenusrl", menuSrl}});
    std::vector<QStringList> rows;
    while (q.next())
        rows.push_back({q.value(0).toString().trimmed(), q.value(1).toString().trimmed(),
                        q.value(2).toString().trimmed()});
    return rows;
}

std::vector<QStringList> GoodsRows(Database& db, const PartnerPricing* partner, GoodsQueryMode mode,
                                   qint64 menuSrl, qint64 menuItemSrl, const QString& keyword)
{
    db.EnsureConnected();
    // The left join keeps goods whose maker is missing; their maker cell is then empty.
    QString sql = QStringLiteral(R"(
        SELECT g.goods_srl, g.goods_name, g.standard_size, COALESCE(k.name, ''), g.ball_in_ea, g.box_in_ea,
               g.ea_barcode, g.unit, g.delivery_unit, g.delivery_ea
        FROM "goods" g LEFT JOIN "maker" k ON k.maker_srl = g.maker_srl
        )");
    Params p;
    if (mode == GoodsQueryMode::Keyword) {
        const QString key = keyword.trimmed();
        sql += QStringLiteral(R"(WHERE g.goods_name LIKE :vkeyword ESCAPE '\'
                                 OR g.ea_barcode = :vbarcode OR g.ball_barcode = :vbarcode
                                 OR g.box_barcode = :vbarcode)");
        // The trimmed keyword serves twice: as a name pattern and, unchanged, as the exact barcode
        // compared with the piece, ball and box barcodes.
        p = {{"vkeyword", Database::likePattern(key)}, {"vbarcode", key}};
    } else {
        sql += QStringLiteral("WHERE g.menu_srl = :vmenusrl AND g.menu_item_srl = :vmenuitemsrl");
        p = {{"vmenusrl", menuSrl}, {"vmenuitemsrl", menuItemSrl}};
    }
    sql += QStringLiteral(" ORDER BY g.goods_srl");

    QSqlQuery q = db.select(sql, p);
    std::vector<QStringList> rows;
    QList<qint64> srls;
    while (q.next()) {
        auto text = [&](int i) { return q.value(i).toString().trimmed(); };
        QStringList r(GoodsCol::Count);
        r[GoodsCol::GoodsSrl] = text(0);
        r[GoodsCol::GoodsName] = text(1);
        r[GoodsCol::StandardSize] = text(2);
        r[GoodsCol::Maker] = text(3);
        // Stays "0" when there is no partner or its memberSrl is not above 0.
        r[GoodsCol::Price] = QStringLiteral("0");
        r[GoodsCol::BallInEa] = text(4);
        r[GoodsCol::BoxInEa] = text(5);
        r[GoodsCol::EaBarcode] = text(6);
        r[GoodsCol::Unit] = text(7);
        r[GoodsCol::DeliveryUnit] = text(8);
        r[GoodsCol::DeliveryEa] = text(9);
        // Grows in step with rows, so srls[i] is the goods number of rows[i]; the pricing loop
        // below depends on it. Skipping a row in only one of the two lists would put prices on the
        // wrong goods.
        srls.append(q.value(0).toLongLong());
        rows.push_back(std::move(r));
    }
    q.finish();
    if (partner && partner->memberSrl > 0 && !srls.isEmpty()) {
        // All goods numbers go in one call, which keeps the statement count independent of the
        // number of rows. Goods absent from the answer get price 0.
        const QHash<qint64, qint64> prices = PartnerPrices(db, *partner, srls);
        for (qsizetype i = 0; i < srls.size(); ++i)
            rows[size_t(i)][GoodsCol::Price] = QString::number(prices.value(srls.at(i), 0));
    }
    return rows;
}

std::optional<EntryPartner> EntryPartnerRead(Database& db, qint64 memberSrl)
{
    db.EnsureConnected();
    // The level's user_type test belongs in the join, not in WHERE: there it would drop customers
    // without a matching level, who now come back with an empty level name.
    QSqlQuery q = db.select(QStringLiteral(R"(
        SELECT p.member_srl, p.user_company, p.factory_type, p.user_level, p.discount_check, p.total_tab,
               COALESCE(l.name, ''), COALESCE(o.man_name, '')
        FROM "member" p
        LEFT JOIN "member_level" l ON l.member_level_srl = p.user_level AND l.user_type = 2
        LEFT JOIN "officeman" o ON o.officeman_srl = p.manager
        WHERE p.user_type = 2 AND p.member_srl = :vmembersrl)"),
                            {{"vmembersrl", memberSrl}});
    if (!q.next())
        return std::nullopt;
    auto text = [&](int i) { return q.value(i).toString().trimmed(); };
    EntryPartner p;
    p.memberSrl = q.value(0).toLongLong();
    p.company = text(1);
    p.factoryType = text(2);
    p.userLevel = text(3);
    p.discountCheck = text(4);
    p.totalTab = q.value(5).toLongLong();
    p.levelName = text(6);
    p.managerName = text(7);
    return p;
}

std::optional<OpenOrderRef> FindOpenOrder(Database& db, qint64 memberSrl, qint64 saleType, const QString& orderCode)
{
    db.EnsureConnected();
    QString sql = QStringLiteral(R"(SELECT regdate, regtime, sale_no, sale_type, delivery_state
                                    FROM "sale_master_tmp"
                                    WHERE member_srl = :vmembersrl AND delivery_state < 2 AND sale_type = :vsaletype)");
    Params p{{"vmembersrl", memberSrl}, {"vsaletype", saleType}};
    const QString code = orderCode.trimmed();
    // An empty code and "0" both mean that no particular order is asked for, so the search covers
    // every open order of this partner and kind.
    if (!code.isEmpty() && code != u"0") {
        sql += QStringLiteral(" AND regdate = :vregdate AND sale_no = :vsaleno");
        p.insert(QStringLiteral("vregdate"), OrderCodeDate(code));
        p.insert(QStringLiteral("vsaleno"), OrderCodeNumber(code));
    }
    sql += QStringLiteral(" ORDER BY regdate, sale_no");
    QSqlQuery q = db.select(sql, p);
    // Sorted by regdate and sale_no, the row taken is the earliest open order; later ones are
    // ignored.
    if (!q.next())
        return std::nullopt;
    return OpenOrderRef{q.value(0).toString().trimmed(), q.value(1).toString().trimmed(), q.value(2).toLongLong(),
                        q.value(3).toLongLong(), q.value(4).toLongLong()};
}

LoadedOrder LoadSaleOrder(Database& db, const QString& regdate, qint64 saleNo)
{
    db.EnsureConnected();
    LoadedOrder order;
    // With no such order the total falls back to 0 and the query below finds no lines, so the
    // caller gets an empty order and no error.
    order.snapshot.total = db.QueryValue(QStringLiteral(R"(SELECT sale_price FROM "sale_master_tmp"
                                        WHERE regdate = :vregdate AND sale_no = :vsaleno)"),
                                         {{"vregdate", regdate}, {"vsaleno", saleNo}}, QStringLiteral("0"))
                               .toLongLong();
    QSqlQuery q = db.select(QStringLiteral(R"(
        SELECT goods_srl, goods_name, standard_size, order_price, order_quantity, ball_in_ea, box_in_ea,
               ea_barcode, unit, delivery_unit, delivery_ea, standard_price
        FROM "sale_detail_tmp" WHERE regdate = :vregdate AND sale_no = :vsaleno ORDER BY detail_no)"),
                            {{"vregdate", regdate}, {"vsaleno", saleNo}});
    while (q.next()) {
        auto text = [&](int i) { return q.value(i).toString().trimmed(); };
        auto number = [&](int i) { return q.value(i).toLongLong(); };
        SaleLine l;
        l.goodsSrl = number(0);
        l.goodsName = text(1);
        l.standardSize = text(2);
        l.price = number(3);
        l.ballInEa = number(5);
        l.boxInEa = number(6);
        // The stored quantity is a single count; the window works with cases, packs and pieces.
        // The line's pack sizes must be set before this, and the box size is passed before the
        // ball size, the reverse of the column order.
        const QuantitySplit s = SplitQuantity(number(4), l.boxInEa, l.ballInEa);
        l.cases = s.cases;
        l.packs = s.packs;
        l.pieces = s.pieces;
        l.eaBarcode = text(7);
        l.unit = text(8);
        l.deliveryUnit = text(9);
        // An empty delivery_ea counts as 1, but a stored 0 stays 0. GoodsPickOf follows the same
        // rule.
        l.deliveryEa = text(10).isEmpty() ? 1 : number(10);
        l.standardPrice = number(11);
        l.loaded = true;
        order.lines.append(l);
        // Takes the quantity as stored, not one rebuilt from the split, so the snapshot shows
        // exactly what was read.
        order.snapshot.lines.append({l.goodsSrl, number(4), l.price});
    }
    // Only the snapshot is sorted by goods number; order.lines keeps the detail_no order for the
    // window. Lines that share a goods number have no fixed order among themselves.
    std::sort(order.snapshot.lines.begin(), order.snapshot.lines.end(),
              [](const StoredLine& a, const StoredLine& b) { return a.goodsSrl < b.goodsSrl; });
    return order;
}

QString OrderCodeText(const QString& regdate, qint64 saleNo)
{
    // Number 42 becomes "00042" after the date. The date must be 8 characters long, because the
    // two functions below cut the code there.
    return regdate + PadLeft(QString::number(saleNo), QStringLiteral("0"), 5);
}

QString OrderCodeDate(const QString& code) { return code.trimmed().left(8); }

// Takes everything from the ninth character on, not just five digits, so a longer number is read
// whole.
qint64 OrderCodeNumber(const QString& code) { return TextToInt64(code.trimmed().mid(8)); }

} // namespace velmora
