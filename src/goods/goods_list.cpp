/*
 * Reads the goods catalogue and its lookup lists and hands them back as plain rows. The three
 * goods queries share one select list and differ in their WHERE clause. Their result goes through
 * rows to rowFrom, which picks columns by position, so the select list, rowFrom, the headers and
 * the widths must change together. The lookup lists run through levels or named in the same way.
 * Nothing is kept between calls.
 */
#include "goods/goods_list.h"

#include <QSqlQuery>

namespace velmora {

namespace {

// rowFrom reads these columns by index, so a column added in the middle shifts those after it. The
// left joins keep goods that have no maker or no price row, and COALESCE turns the missing prices
// into 0. The text stops before WHERE so that callers can append their own condition.
const QString RowColumns = QStringLiteral(R"(
    SELECT g.goods_srl, g.menu_srl, g.menu_item_srl, g.type_new, g.type_event, g.goods_name, g.purchase_price,
           COALESCE(p.company_price1, 0), COALESCE(p.company_price2, 0), COALESCE(p.company_price3, 0),
           COALESCE(p.company_price4, 0), COALESCE(p.company_price5, 0), COALESCE(p.company_price6, 0),
           COALESCE(p.company_price7, 0), COALESCE(p.company_price8, 0), COALESCE(p.company_price9, 0),
           COALESCE(p.company_price10, 0),
           g.ea_barcode, g.ball_in_ea, g.ball_barcode, g.box_in_ea, g.box_barcode, g.standard_size, g.unit,
           g.system_stock, COALESCE(m.name, ''), g.rack_col, g.rack_row, g.vat_type, g.sale_stop
      FROM "goods" g
      LEFT JOIN "maker" m ON m.maker_srl = g.maker_srl
      LEFT JOIN "goods_price" p ON p.goods_srl = g.goods_srl
)");

// The item number closes both orders, so goods with the same name keep a fixed sequence from one
// load to the next.
QString orderBy(GoodsSort sort)
{
    return sort == GoodsSort::Number
               ? QStringLiteral(" ORDER BY g.type_new DESC, g.type_event DESC, g.goods_srl")
               : QStringLiteral(" ORDER BY g.type_new DESC, g.type_event DESC, g.goods_name, g.goods_srl");
}

// The query gives 30 columns but the grid has 31, because the edit flag is put in at cell 26. Up
// to 25 the query index equals the cell index; after that it is one lower, so rack_col is query
// column 26 and cell 27.
QStringList rowFrom(const QSqlQuery& q)
{
    QStringList r;
    r.reserve(GoodsListCol::Count);
    auto text = [&](int i) { return q.value(i).toString(); };
    r << text(0) << text(1) << text(2);
    // A flag other than 1, null included, leaves the cell empty.
    r << (q.value(3).toLongLong() == 1 ? QStringLiteral("신상품") : QString());
    r << (q.value(4).toLongLong() == 1 ? QStringLiteral("행사상품") : QString());
    r << text(5) << text(6);
    for (int i = 7; i <= 16; ++i)
        r << text(i);
    for (int i = 17; i <= 25; ++i)
        r << text(i);
    r << QStringLiteral("0"); // the edit flag is never used
    r << text(26) << text(27);
    // Just N reads as tax-free; an empty or unknown code shows as taxable.
    r << (text(28).trimmed() == u"N" ? QStringLiteral("비과세") : QStringLiteral("과세"));
    r << text(29);
    return r;
}

// The statement must begin with RowColumns, since rowFrom relies on its positions.
std::vector<QStringList> rows(Database& db, const QString& sql, const Params& params)
{
    std::vector<QStringList> out;
    QSqlQuery q = db.select(sql, params);
    while (q.next())
        out.push_back(rowFrom(q));
    return out;
}

// Both ends of the number range are included.
QList<LevelRow> levels(Database& db, qint64 type, qint64 from, qint64 to)
{
    QList<LevelRow> out;
    QSqlQuery q = db.select(QStringLiteral(R"(SELECT member_level_srl, name FROM "member_level"
         WHERE user_type = :vtype AND member_level_srl BETWEEN :vfrom AND :vto ORDER BY member_level_srl)"),
                            {{"vtype", type}, {"vfrom", from}, {"vto", to}});
    while (q.next())
        out.append({q.value(0).toLongLong(), q.value(1).toString().trimmed()});
    return out;
}

// The statement must select the number first and the name second. Names stay as stored here, while
// levels trims them.
QList<NamedRow> named(Database& db, const QString& sql, const Params& params = {})
{
    QList<NamedRow> out;
    QSqlQuery q = db.select(sql, params);
    while (q.next())
        out.append({q.value(0).toLongLong(), q.value(1).toString()});
    return out;
}

} // namespace

// Same order as GoodsListCol: 8 titles, 8 from the loop and 15 more make its 31 columns.
QStringList GoodsListHeaders()
{
    QStringList h{QStringLiteral("품목번호"), QStringLiteral("대분류코드"),  QStringLiteral("소분류코드"),
                  QStringLiteral("신 상품"),  QStringLiteral("행사상품"),    QStringLiteral("제품명"),
                  QStringLiteral("입고가"),   QStringLiteral("출고가 회원1")};
    for (int n = 2; n <= 9; ++n)
        h << QStringLiteral("출고가 %1").arg(n);
    h << QStringLiteral("출고가10") << QStringLiteral("낱개바코드") << QStringLiteral("볼 입량")
      << QStringLiteral("볼 바코드") << QStringLiteral("박스입량") << QStringLiteral("박스바코드")
      << QStringLiteral("규 격") << QStringLiteral("단 위") << QStringLiteral("재 고")
      << QStringLiteral("제조사") << QStringLiteral("수정Flag") << QStringLiteral("열")
      << QStringLiteral("행") << QStringLiteral("부가세") << QStringLiteral("판매구분");
    return h;
}

// One width per column, 7 + 10 + 14 = 31. The hidden number columns stay in the row, so their
// cells can still be read.
QList<int> GoodsListWidths()
{
    QList<int> w{0, 0, 0, 60, 60, 160, 64};
    for (int n = 0; n < 10; ++n)
        w << 60;
    w << 110 << 60 << 110 << 60 << 110 << 100 << 100 << 60 << 100 << 0 << 50 << 50 << 60 << 60;
    return w;
}

QList<LevelRow> CompanyLevels(Database& db)
{
    return levels(db, 2, 71, 80);
}
QList<LevelRow> OnlineLevels(Database& db)
{
    return levels(db, 0, 91, 110);
}

// Display orders may repeat, so the menu number settles what is left.
QList<NamedRow> Menus(Database& db, bool thenByTitle)
{
    return named(db, QStringLiteral(R"(SELECT menu_srl, title FROM "menu" ORDER BY orderlist, )") +
                         (thenByTitle ? QStringLiteral("title, menu_srl") : QStringLiteral("menu_srl")));
}

QList<NamedRow> MenuItems(Database& db, qint64 menuSrl, bool thenByName)
{
    return named(db,
                 QStringLiteral(R"(SELECT menu_item_srl, name FROM "menu_item" WHERE menu_srl = :vmenu
                                    ORDER BY orderlist, )") +
                     (thenByName ? QStringLiteral("name, menu_item_srl") : QStringLiteral("menu_item_srl")),
                 {{"vmenu", menuSrl}});
}

// The comparison is strict: with the default of 0, a maker numbered 0 is left out.
QList<NamedRow> Makers(Database& db, qint64 above)
{
    return named(db, QStringLiteral(R"(SELECT maker_srl, name FROM "maker" WHERE maker_srl > :vabove
                                        ORDER BY name, maker_srl)"),
                 {{"vabove", above}});
}

QList<NamedRow> Suppliers(Database& db)
{
    return named(db, QStringLiteral(R"(SELECT member_srl, user_company FROM "member"
                                        WHERE user_type = 1 AND user_level = 111 ORDER BY user_company, member_srl)"));
}

std::vector<QStringList> GoodsRows(Database& db, qint64 menuSrl, qint64 menuItemSrl, GoodsSort sort)
{
    return rows(db,
                RowColumns + QStringLiteral(" WHERE g.menu_srl = :vmenu AND g.menu_item_srl = :vitem") +
                    orderBy(sort),
                {{"vmenu", menuSrl}, {"vitem", menuItemSrl}});
}

std::vector<QStringList> GoodsSearchRows(Database& db, const QString& keyword, GoodsSort sort)
{
    const QString key = keyword.trimmed();
    // An empty key would equal the barcode columns stored as empty text and bring up those goods,
    // so it ends here without a query.
    if (key.isEmpty())
        return {};
    // The name is matched by pattern and the barcodes by equality. The escape character named here
    // has to agree with the one likePattern writes. The conditions are joined by OR, so a further
    // AND would need brackets around them.
    return rows(db,
                RowColumns + QStringLiteral(R"( WHERE g.goods_name LIKE :vkeyword ESCAPE '\'
                    OR g.ea_barcode = :vbarcode OR g.ball_barcode = :vbarcode OR g.box_barcode = :vbarcode)") +
                    orderBy(sort),
                {{"vkeyword", Database::likePattern(key, false)}, {"vbarcode", key}});
}

// Gives the same cell layout as the list queries, so the result can stand in for a list row. An
// unknown number gives nullopt.
std::optional<QStringList> GoodsRowOf(Database& db, qint64 goodsSrl)
{
    std::vector<QStringList> r =
        rows(db, RowColumns + QStringLiteral(" WHERE g.goods_srl = :vgoods"), {{"vgoods", goodsSrl}});
    if (r.empty())
        return std::nullopt;
    return r.front();
}

} // namespace velmora
