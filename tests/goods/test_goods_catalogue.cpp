/*
 * Checks price editing, the category and maker lists, keyword search and the movement reports
 * against a test database. Each slot builds its own Fixture, which writes the levels and the
 * catalogue, then adds the goods or vouchers it needs. It calls the function under test and
 * compares the returned text or rows, or reads the tables back with SQL. Expected numbers follow
 * from the catalogue: with makers 1 to 3 present, the next new one is 4.
 */
#include "goods/categories.h"
#include "goods/goods_list.h"
#include "goods/goods_movements.h"
#include "goods/price_edit.h"
#include "goods_fixtures.h"
#include "support/test_db.h"

#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

struct Fixture
{
    TestDatabase t;
    // Refers into t, so t has to stay declared above it: members are initialised in the order of
    // declaration.
    Database& db = t.db();
    Fixture()
    {
        insertLevels(db);
        insertCatalogue(db);
    }
    // Takes no parameters; queries that need some call value() directly. Tests often join several
    // columns with '|' in the SQL to compare them in one go.
    QString v(const char* sql) { return value(db, QString::fromUtf8(sql)); }
};

// Writes a voucher with a single line, tied together by regdate and buy_no. Type 0 is a purchase
// and 1 a return; state 3 counts as received. The date serves as both voucher date and delivery
// date.
void insertPurchase(Database& db, qint64 no, qint64 goods, qint64 quantity, qint64 price, qint64 type = 0,
                    qint64 member = 50, const QString& date = QStringLiteral("20240110"), qint64 state = 3)
{
    exec(db,
         QStringLiteral(R"(INSERT INTO "buy_master" (regdate, buy_no, member_srl, buy_type, delivery_state,
                                  delivery_date, delivery_time) VALUES (:vdate, :vno, :vmember, :vtype, :vstate, :vdate, '093000'))"),
         {{"vdate", date}, {"vno", no}, {"vmember", member}, {"vtype", type}, {"vstate", state}});
    // The case size 12 and pack size 6 are stored on the line itself, so the movement tests need
    // no goods row to split a quantity.
    exec(db,
         QStringLiteral(
             R"(INSERT INTO "buy_detail" (regdate, buy_no, detail_no, goods_srl, goods_name, delivery_price,
                                  delivery_quantity, box_in_ea, ball_in_ea) VALUES (:vdate, :vno, 1, :vgoods, '신라면', :vprice, :vq, 12, 6))"),
         {{"vdate", date}, {"vno", no}, {"vgoods", goods}, {"vprice", price}, {"vq", quantity}});
}

// The sales counterpart of insertPurchase, with the state fixed at 3. The member is not checked
// here, so a test can pass a number without a partner row.
void insertDelivery(Database& db, qint64 no, qint64 goods, qint64 quantity, qint64 price, qint64 type = 0,
                    qint64 member = 50, const QString& date = QStringLiteral("20240111"))
{
    exec(db,
         QStringLiteral(R"(INSERT INTO "sale_master" (regdate, sale_no, member_srl, sale_type, delivery_state,
                                  delivery_date, delivery_time) VALUES (:vdate, :vno, :vmember, :vtype, 3, :vdate, '141500'))"),
         {{"vdate", date}, {"vno", no}, {"vmember", member}, {"vtype", type}});
    exec(db,
         QStringLiteral(R"(INSERT INTO "sale_detail" (regdate, sale_no, goods_srl, goods_name, delivery_price,
                                  delivery_quantity, box_in_ea, ball_in_ea) VALUES (:vdate, :vno, :vgoods, '신라면', :vprice, :vq, 12, 6))"),
         {{"vdate", date}, {"vno", no}, {"vgoods", goods}, {"vprice", price}, {"vq", quantity}});
}

} // namespace

class TestGoodsCatalogue : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void bulkPriceEditIsExactAndLeavesMissingLevelsAlone()
    {
        Fixture f;
        insertGoodsItem(f.db, {.srl = 1, .purchase = 1000, .standard = 1, .price = 5});
        insertGoodsItem(f.db,
                        {.srl = 2, .ea = QStringLiteral("2"), .purchase = 999, .standard = 1, .price = 5});
        // The goods item without a price row must neither stop the run nor gain a row.
        insertGoodsItem(f.db, {.srl = 3, .ea = QStringLiteral("3"), .purchase = 500, .priceRow = false});
        PriceRates rates;
        // A rate is in hundredths of a percent, added to the purchase price: 1000 is 10%, so 1000
        // becomes 1100, and 0 gives the purchase price itself.
        rates.company = {{71, 1000}, {72, 1250}, {73, 35}, {74, 0}}; // levels 75..80 have no row
        rates.online = {2000, 0};                                    // the third online kind has none
        QList<QPair<int, int>> steps;
        const PriceEditResult r = BulkPriceEdit(f.db, rates, [&](int d, int n) { steps.append({d, n}); });
        QVERIFY(r.ok);
        // Progress has to finish with the done count equal to the total.
        QCOMPARE(steps.last(), (QPair<int, int>{5, 5}));
        // The standard price becomes the purchase price, 1000. Rate 35 gives 1003.5, stored as
        // 1003, so fractions are cut. Level 75 and the third online price have no rate and keep
        // the 5 they were inserted with.
        QCOMPARE(f.v(R"(SELECT standard_price || '|' || company_price1 || '|' || company_price2 || '|' ||
                        company_price3 || '|' || company_price4 || '|' || company_price5 || '|' || consumer_price8 ||
                        '|' || consumer_price9 || '|' || consumer_price10
                        FROM "goods" g JOIN "goods_price" p ON p.goods_srl = g.goods_srl WHERE g.goods_srl = 1)"),
                 QStringLiteral("1000|1100|1125|1003|1000|5|1200|1000|5"));
        // 999 at rate 35 is 1002.4965, cut to 1002.
        QCOMPARE(f.v(R"(SELECT company_price3 FROM "goods_price" WHERE goods_srl = 2)"),
                 QStringLiteral("1002"));
        // No price row: the standard price changes, no level price appears.
        QCOMPARE(f.v(R"(SELECT standard_price FROM "goods" WHERE goods_srl = 3)"), QStringLiteral("500"));
        QCOMPARE(f.v(R"(SELECT COUNT(*) FROM "goods_price")"), QStringLiteral("2"));
    }

    void bulkPriceEditRefusesProductsBeyond64Bits()
    {
        Fixture f;
        insertGoodsItem(f.db, {.srl = 1, .purchase = 1000, .standard = 1, .price = 5});
        // The purchase price fits in 64 bits, and so would the result, 2.2e18. The product with
        // the rate, taken before the division, does not: 2e18 times 1000 is already 2e21.
        insertGoodsItem(f.db,
                        {.srl = 2, .ea = QStringLiteral("2"), .purchase = 2000000000000000000, .price = 5});
        PriceRates rates;
        rates.company = {{71, 1000}};
        const PriceEditResult r = BulkPriceEdit(f.db, rates);
        QVERIFY(!r.ok);
        QVERIFY(!r.text.isEmpty());
        // Goods 1 could have been priced without trouble but keeps its old values: a refused run
        // changes nothing at all.
        QCOMPARE(f.v(R"(SELECT standard_price || '|' || company_price1 FROM "goods" g
                        JOIN "goods_price" p ON p.goods_srl = g.goods_srl WHERE g.goods_srl = 1)"),
                 QStringLiteral("1|5"));
    }

    void categoriesWithoutOrderSortLast()
    {
        Fixture f;
        // Each row is number, name, order. A known number renames its row; an empty number or "0"
        // adds one. Names are trimmed, and the row with a blank name is skipped.
        SaveCategories(f.db, {{QStringLiteral("1"), QStringLiteral(" 봉지면 "), QStringLiteral("3")},
                              {QString(), QStringLiteral("과자"), QString()},
                              {QString(), QStringLiteral("   "), QStringLiteral("1")},
                              {QStringLiteral("0"), QStringLiteral("생활용품"), QStringLiteral("0")}});
        QStringList listed;
        for (const CategoryRow& r : CategoryRows(f.db))
            listed << QStringLiteral("%1:%2:%3").arg(r.srl).arg(r.name).arg(r.order);
        // An empty order and "0" both become 255, which puts those categories last. The skipped
        // row used up no number, so the new ones are 3 and 4.
        QCOMPARE(listed, (QStringList{QStringLiteral("2:음료:2"), QStringLiteral("1:봉지면:3"),
                                      QStringLiteral("3:과자:255"), QStringLiteral("4:생활용품:255")}));

        // Adds one subcategory to category 2 and renames number 3 in the same call.
        SaveSubcategories(f.db, 2,
                          {{QString(), QStringLiteral("생수"), QString()},
                           {QStringLiteral("3"), QStringLiteral("사이다"), QStringLiteral("2")}});
        QCOMPARE(
            f.v(R"(SELECT menu_item_srl || ':' || menu_srl || ':' || orderlist FROM "menu_item" WHERE name = '생수')"),
            QStringLiteral("4:2:255")); // numbered over all categories
        QCOMPARE(f.v(R"(SELECT name FROM "menu_item" WHERE menu_item_srl = 3)"), QStringLiteral("사이다"));
    }

    // A name beyond 40 bytes was cut to 100 bytes in the grid and stored; now each list
    // refuses it by name with its limit and stores nothing, and 40 bytes are taken whole.
    void namesLongerThanTheirColumnAreRefused()
    {
        Fixture f;
        // In code page 949 the syllable takes two bytes, so twenty make exactly 40, and the added
        // "A" makes 41.
        const QString fits(20, u'똠'), tooLong = QString(20, u'똠') + u'A';
        // The three counts are joined as text, not added: 2, 3 and 3 give "233", so a change in
        // one table cannot be offset by another.
        const QString before = f.v(R"(SELECT COUNT(*) FROM "menu")") +
                               f.v(R"(SELECT COUNT(*) FROM "menu_item")") +
                               f.v(R"(SELECT COUNT(*) FROM "maker")");
        // The valid row in front of the long one must not be stored either; the unchanged counts
        // below prove it. The message ends with the refused name after a carriage return.
        QCOMPARE(
            SaveCategories(f.db,
                           {{QString(), QStringLiteral("과자"), QString()}, {QString(), tooLong, QString()}}),
            QStringLiteral("[대분류명] 칸은 40바이트(한글 20자)까지 입력할 수 있습니다 (지금 41바이트).\r") +
                tooLong);
        QCOMPARE(
            SaveSubcategories(f.db, 1, {{QString(), tooLong, QString()}}),
            QStringLiteral("[소분류명] 칸은 40바이트(한글 20자)까지 입력할 수 있습니다 (지금 41바이트).\r") +
                tooLong);
        QCOMPARE(
            SaveMakers(f.db, {{QString(), tooLong, QString()}}),
            QStringLiteral("[제조사명] 칸은 40바이트(한글 20자)까지 입력할 수 있습니다 (지금 41바이트).\r") +
                tooLong);
        QCOMPARE(f.v(R"(SELECT COUNT(*) FROM "menu")") + f.v(R"(SELECT COUNT(*) FROM "menu_item")") +
                     f.v(R"(SELECT COUNT(*) FROM "maker")"),
                 before);
        // An empty result means the list was saved.
        QCOMPARE(SaveCategories(f.db, {{QString(), fits, QString()}}), QString());
        QCOMPARE(
            value(f.db, QStringLiteral(R"(SELECT COUNT(*) FROM "menu" WHERE title = :vt)"), {{"vt", fits}}),
            QStringLiteral("1"));
    }

    void makersAreNumberedInTurnAndDeletedIntoTheDefault()
    {
        Fixture f;
        // The row for maker 1 is ignored, so the default keeps its name. New makers are numbered
        // in list order, 4 and then 5, and a rename may stand in the same list.
        SaveMakers(f.db, {{QStringLiteral("1"), QStringLiteral("바뀌면 안 됨"), QString()},
                          {QString(), QStringLiteral("다솜제과"), QString()},
                          {QString(), QStringLiteral("라온유업"), QString()},
                          {QStringLiteral("2"), QStringLiteral("가온식품(주)"), QString()}});
        QCOMPARE(f.v(R"(SELECT name FROM "maker" WHERE maker_srl = 1)"), QStringLiteral("제조사분류안됨"));
        QCOMPARE(f.v(R"(SELECT name FROM "maker" WHERE maker_srl = 4)"), QStringLiteral("다솜제과"));
        QCOMPARE(f.v(R"(SELECT name FROM "maker" WHERE maker_srl = 5)"), QStringLiteral("라온유업"));
        QCOMPARE(f.v(R"(SELECT name FROM "maker" WHERE maker_srl = 2)"), QStringLiteral("가온식품(주)"));
        QCOMPARE(Makers(f.db, 1).size(), 4); // the default row is never listed

        // One goods item for the maker to be deleted and one for another maker, to show that only
        // the first is moved.
        insertGoodsItem(f.db, {.srl = 1, .maker = 2});
        insertGoodsItem(f.db, {.srl = 2, .maker = 3});
        DeleteMaker(f.db, 2);
        QCOMPARE(f.v(R"(SELECT maker_srl FROM "goods" WHERE goods_srl = 1)"), QStringLiteral("1"));
        QCOMPARE(f.v(R"(SELECT maker_srl FROM "goods" WHERE goods_srl = 2)"), QStringLiteral("3"));
        QCOMPARE(f.v(R"(SELECT COUNT(*) FROM "maker" WHERE maker_srl = 2)"), QStringLiteral("0"));
        // The default maker cannot be deleted, as other makers' goods fall back to it; the call
        // leaves the row in place.
        DeleteMaker(f.db, 1);
        QCOMPARE(f.v(R"(SELECT COUNT(*) FROM "maker" WHERE maker_srl = 1)"), QStringLiteral("1"));
    }

    void categoriesInUseAreNotDeleted()
    {
        Fixture f;
        insertGoodsItem(f.db, {.srl = 1, .menu = 1, .item = 1});
        // Category 1 holds two subcategories as well as the goods item; the message covers both
        // cases.
        QCOMPARE(DeleteCategory(f.db, 1),
                 QStringLiteral("소분류나 품목이 있는 대분류는 삭제할 수 없습니다."));
        QCOMPARE(DeleteSubcategory(f.db, 1), QStringLiteral("품목이 있는 소분류는 삭제할 수 없습니다."));
        // Subcategory 2 has no goods, so it goes and the result is empty; of the two in category
        // 1, one is left.
        QCOMPARE(DeleteSubcategory(f.db, 2), QString());
        QCOMPARE(f.v(R"(SELECT COUNT(*) FROM "menu_item" WHERE menu_srl = 1)"), QStringLiteral("1"));
    }

    void keywordSearchMatchesNamesInsideAndBarcodesWhole()
    {
        Fixture f;
        insertGoodsItem(f.db, {.srl = 1,
                               .name = QStringLiteral("신라면 블랙"),
                               .ea = QStringLiteral("8801043000011"),
                               .box = QStringLiteral("18801043000018")});
        insertGoodsItem(
            f.db, {.srl = 2, .name = QStringLiteral("100%_주스"), .ea = QStringLiteral("8801000000002")});
        // Joins the numbers of the goods found, in number order, so one string shows both which
        // goods matched and how many.
        auto found = [&](const QString& k) {
            QStringList out;
            for (const QStringList& r : GoodsSearchRows(f.db, k, GoodsSort::Number))
                out << r.at(GoodsListCol::GoodsSrl);
            return out.join(u',');
        };
        QCOMPARE(found(QStringLiteral("18801043000018")), QStringLiteral("1"));
        // The first ten digits of the box barcode find nothing: barcodes match whole, names by any
        // part.
        QCOMPARE(found(QStringLiteral("1880104300")), QString());
        QCOMPARE(found(QStringLiteral(" 라면 ")), QStringLiteral("1"));
        // "%" and "_" are wildcards in SQL LIKE and must be taken literally here. Left unescaped,
        // either keyword would match both names instead of just "100%_주스".
        QCOMPARE(found(QStringLiteral("%_")), QStringLiteral("2"));
        QCOMPARE(found(QStringLiteral("_")), QStringLiteral("2"));
    }

    void movementsSplitAndTotal()
    {
        Fixture f;
        // With 12 to a case and 6 to a pack, 30 pieces are 2 cases, 1 pack and 0 single pieces.
        insertDelivery(f.db, 1, 5, 30, 1000);
        insertDelivery(f.db, 2, 5, 12, 1000, 0, 999); // partner row missing
        insertDelivery(f.db, 3, 5, 6, 1000, 1);       // a return
        insertDelivery(f.db, 4, 6, 6, 1000);          // another goods item
        insertPurchase(f.db, 1, 5, 24, 700);
        insertPurchase(f.db, 2, 5, 24, 700, 0, 50, QStringLiteral("20240110"), 1); // not received
        insertPurchase(f.db, 3, 5, 1, 700, 1);

        const Movements out = SaleMovements(f.db, 5, QStringLiteral("20240101"), QStringLiteral("20240131"));
        // The delivery of goods 6 is left out; the one with no partner row is kept and shown under
        // "거래처 없음".
        QCOMPARE(out.rows.size(), std::size_t(3));
        QCOMPARE(out.rows[0].at(MoveCol::Date), QStringLiteral("2024-01-11"));
        QCOMPARE(out.rows[0].at(MoveCol::Time), QStringLiteral("14:15:00"));
        QStringList shown;
        for (const QStringList& r : out.rows)
            shown << r.at(MoveCol::Company) + u'/' + r.at(MoveCol::Cases) + u'/' + r.at(MoveCol::Packs) +
                         u'/' + r.at(MoveCol::Pieces) + u'/' + r.at(MoveCol::Amount) + u'/' +
                         r.at(MoveCol::Kind);
        // The rows share the same date and time, so their order is not relied on; sorting the
        // texts makes the comparison stable.
        shown.sort();
        QCOMPARE(shown, (QStringList{QStringLiteral("거래처 없음/1/0/0/12000/출고"),
                                     QStringLiteral("대한물산/0/1/0/6000/반품"),
                                     QStringLiteral("대한물산/2/1/0/30000/출고")}));
        // 30 and 12 pieces at 1000 make 42000. The return of 6 is totalled apart and not
        // subtracted, and its row shows a positive amount.
        QCOMPARE(out.total, qint64(42000));
        QCOMPARE(out.returns, qint64(6000));

        const Movements in =
            PurchaseMovements(f.db, 5, QStringLiteral("20240101"), QStringLiteral("20240131"));
        // The voucher in state 1 is missing from both rows and totals: 24 pieces at 700 give 16800
        // once, and the single returned piece gives 700.
        QCOMPARE(in.rows.size(), std::size_t(2));
        QCOMPARE(in.total, qint64(16800));
        QCOMPARE(in.returns, qint64(700));

        // A period that ends before it starts yields no rows; the dates are not swapped.
        QVERIFY(SaleMovements(f.db, 5, QStringLiteral("20240131"), QStringLiteral("20240101")).rows.empty());
    }
};

QTEST_MAIN(TestGoodsCatalogue)
#include "test_goods_catalogue.moc"
