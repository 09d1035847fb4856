/*
 * Pins down how a partner's price for goods is found: from the last price, or from one of ten
 * level prices less a category discount. applyDiscount is tested alone for its rounding; the other
 * slots seed partners, goods, discounts and last prices, load the partner's settings with
 * partnerPricing and pass them to the price functions. PartnerPrice handles one item and serves as
 * the yardstick for PartnerPrices and PartnerPricesWhere, which must agree with it for the goods
 * they return.
 */
#include "orders/order_fixtures.h"
#include "orders/price_rule.h"
#include "support/test_db.h"

#include <QTest>
#include <cfenv>

using namespace velmora;
using namespace velmora::test;

class TestPriceRule : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void discountRounding_data()
    {
        // The discount amount is rounded, with halves going to the even number, and then taken off
        // the price. For 1005 at 10 % that is 100.5, rounded to 100, leaving 905; for 1015 it is
        // 101.5, rounded to 102, leaving 913. Rounding the discounted price instead would give 904
        // for the first.
        QTest::addColumn<qint64>("price");
        QTest::addColumn<qint64>("discount");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("100.5 rounds down to even") << qint64(1005) << qint64(10) << qint64(905);
        QTest::newRow("101.5 rounds up to even") << qint64(1015) << qint64(10) << qint64(913);
        QTest::newRow("62.5 rounds to 62") << qint64(1250) << qint64(5) << qint64(1188);
        // 0.09 held with a 64-bit significand puts the product just above 58.5
        QTest::newRow("9 % of 650") << qint64(650) << qint64(9) << qint64(591);
        QTest::newRow("2.5 to 2") << qint64(10) << qint64(25) << qint64(8);
        QTest::newRow("3.5 to 4") << qint64(14) << qint64(25) << qint64(10);
        QTest::newRow("half of 5") << qint64(5) << qint64(50) << qint64(3);
        QTest::newRow("half of 7") << qint64(7) << qint64(50) << qint64(3);
        QTest::newRow("whole") << qint64(1000) << qint64(10) << qint64(900);
        QTest::newRow("all") << qint64(1234) << qint64(100) << qint64(0);
        QTest::newRow("zero price") << qint64(0) << qint64(30) << qint64(0);
        QTest::newRow("large price") << qint64(9'000'000'000'000LL) << qint64(3)
                                     << qint64(8'730'000'000'000LL);
    }
    void discountRounding()
    {
        QFETCH(qint64, price);
        QFETCH(qint64, discount);
        QFETCH(qint64, expected);
        QCOMPARE(applyDiscount(price, discount), expected);
        // the caller's rounding mode does not leak in, and is restored
        std::fesetround(FE_UPWARD);
        // Under FE_UPWARD a rounding that followed the caller's mode would take 100.5 to 101 and
        // return 904 instead of 905.
        QCOMPARE(applyDiscount(price, discount), expected);
        QCOMPARE(std::fegetround(), FE_UPWARD);
        // The rounding mode belongs to the thread and outlives this function, so it is put back
        // for the rows and slots that follow.
        std::fesetround(FE_TONEAREST);
    }

    void levelFactoryAndDiscount_data()
    {
        // Levels 71 to 80 pick the first to the tenth price, and the levels tried outside that
        // range (70, 81 and 90) fall back to the tenth.
        QTest::addColumn<qint64>("level");
        QTest::addColumn<QString>("factory");
        QTest::addColumn<qint64>("goods");
        QTest::addColumn<qint64>("expected");
        // goods 1: level prices 1001..1010, category (1, 2) with a 10 % discount for
        // partner 7, last price 777. goods 2: 2001..2010, no category, last price 555.
        // goods 3: no price row but a last price. goods 4: category (1, 3), no discount.
        QTest::newRow("71 first price") << qint64(71) << "N" << qint64(2) << qint64(2001);
        QTest::newRow("75 fifth") << qint64(75) << "N" << qint64(2) << qint64(2005);
        QTest::newRow("80 tenth") << qint64(80) << "N" << qint64(2) << qint64(2010);
        QTest::newRow("70 tenth") << qint64(70) << "N" << qint64(2) << qint64(2010);
        QTest::newRow("81 tenth") << qint64(81) << "N" << qint64(2) << qint64(2010);
        QTest::newRow("90 tenth") << qint64(90) << "N" << qint64(2) << qint64(2010);
        QTest::newRow("75 with discount") << qint64(75) << "N" << qint64(1) << qint64(1005 - 100);
        QTest::newRow("last price rule") << qint64(75) << "Y" << qint64(1) << qint64(777);
        QTest::newRow("last price, no discount") << qint64(75) << "Y" << qint64(2) << qint64(555);
        QTest::newRow("no price row, rule off") << qint64(75) << "N" << qint64(3) << qint64(0);
        // The last price of 333 stored for goods 3 is not used: without a price row the result is
        // 0 even when the last price rule is on.
        QTest::newRow("no price row") << qint64(75) << "Y" << qint64(3) << qint64(0);
        QTest::newRow("other subcategory") << qint64(72) << "N" << qint64(4) << qint64(3002);
        QTest::newRow("unknown goods") << qint64(75) << "N" << qint64(99) << qint64(0);
    }
    void levelFactoryAndDiscount()
    {
        QFETCH(qint64, level);
        QFETCH(QString, factory);
        QFETCH(qint64, goods);
        QFETCH(qint64, expected);
        TestDatabase t;
        Database& db = t.db();
        addPartner(db, {.srl = 7, .level = level, .factory = factory});
        addGoods(db, {.srl = 1, .menu = 1, .menuItem = 2, .prices = levelPrices(1000)});
        addGoods(db, {.srl = 2, .prices = levelPrices(2000)});
        addGoods(db, {.srl = 3, .menu = 1, .menuItem = 2});
        addGoods(db, {.srl = 4, .menu = 1, .menuItem = 3, .prices = levelPrices(3000)});
        addDiscount(db, 1, 2, 7, QStringLiteral("10"));
        addLastPrice(db, 7, 1, 777);
        addLastPrice(db, 7, 2, 555);
        addLastPrice(db, 7, 3, 333);
        // rows that must not count: another partner, another category with the same item
        addDiscount(db, 1, 3, 8, QStringLiteral("50"));
        // Goods 4 is in category (1, 3), so this row shares the partner and the item but not the
        // menu, and the one above shares the category but not the partner. If either matched, 3002
        // would be halved.
        addDiscount(db, 9, 3, 7, QStringLiteral("50"));

        const PartnerPricing partner = partnerPricing(db, 7);
        QCOMPARE(partner.factoryType, factory);
        QCOMPARE(partner.userLevel, QString::number(level));
        // The single and the list lookup are held to the same expected value, so a rule changed in
        // one has to be changed in the other.
        QCOMPARE(PartnerPrice(db, partner, goods), expected);
        QCOMPARE(PartnerPrices(db, partner, {goods}).value(goods), expected);
    }

    void discountTextReadAsInteger_data()
    {
        QTest::addColumn<QString>("discount");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("plain") << "10" << qint64(900);
        QTest::newRow("blanks") << " 10 " << qint64(900);
        // The text is cut to 10 rather than rounded to 11, so 1000 becomes 900. Text that gives no
        // positive number leaves the price undiscounted.
        QTest::newRow("fraction cut") << "10.9" << qint64(900);
        QTest::newRow("zero") << "0" << qint64(1000);
        QTest::newRow("negative") << "-5" << qint64(1000);
        QTest::newRow("empty") << "" << qint64(1000);
        QTest::newRow("letters") << "abc" << qint64(1000);
    }
    void discountTextReadAsInteger()
    {
        QFETCH(QString, discount);
        QFETCH(qint64, expected);
        TestDatabase t;
        Database& db = t.db();
        addPartner(db, {.srl = 7, .level = 71});
        // Just the first of the ten prices is set and the rest are zero, which is why the partner
        // has level 71.
        addGoods(db, {.srl = 1, .menu = 4, .menuItem = 5, .prices = std::array<qint64, 10>{1000}});
        addDiscount(db, 4, 5, 7, discount);
        QCOMPARE(PartnerPrice(db, partnerPricing(db, 7), 1), expected);
    }

    void unknownPartnerTakesTenthPrice()
    {
        TestDatabase t;
        Database& db = t.db();
        addGoods(db, {.srl = 1, .prices = levelPrices(100)});
        // The stored last price of 5 must be ignored, because a partner without a row has an empty
        // factoryType and not Y. The empty level leads to the tenth price, 110.
        addLastPrice(db, 42, 1, 5);
        const PartnerPricing partner = partnerPricing(db, 42);
        QCOMPARE(partner.memberSrl, qint64(42));
        QVERIFY(partner.userLevel.isEmpty() && partner.factoryType.isEmpty());
        QCOMPARE(PartnerPrice(db, partner, 1), qint64(110));
    }

    // Every list size takes the same prices as one by one, whichever way it is read.
    void manyGoodsMatchOneByOne()
    {
        TestDatabase t;
        Database& db = t.db();
        addPartner(db, {.srl = 7, .level = 74, .factory = QStringLiteral("Y")});
        {
            Transaction tx(db);
            for (qint64 g = 1; g <= 1300; ++g) {
                // The remainders spread the cases over the goods: each seventh has no price row,
                // each third has a last price, and the item number decides between 9 %, 15 % and
                // no discount.
                GoodsRow row{.srl = g, .menu = 1, .menuItem = g % 5};
                if (g % 7 != 0)
                    row.prices = levelPrices(g * 10);
                addGoods(db, row);
                if (g % 3 == 0)
                    addLastPrice(db, 7, g, g);
            }
            addDiscount(db, 1, 1, 7, QStringLiteral("9"));
            addDiscount(db, 1, 2, 7, QStringLiteral("15"));
            tx.commit();
        }
        const PartnerPricing partner = partnerPricing(db, 7);
        QHash<qint64, qint64> single;
        for (qint64 g = 1; g <= 1302; ++g)
            single.insert(g, PartnerPrice(db, partner, g));
        QCOMPARE(single.value(3), qint64(3));            // last price
        // The partner uses the last price rule, but goods 1 has no last price, so its fourth level
        // price of 14 applies, less 9 %: 1.26 rounds to 1, leaving 13.
        QCOMPARE(single.value(1), applyDiscount(14, 9)); // level 74, 9 %
        QCOMPARE(single.value(7), qint64(0));            // no price row
        QCOMPARE(single.value(1301), qint64(0));         // unknown goods

        for (qsizetype n :
             {qsizetype(1), qsizetype(16), qsizetype(17), qsizetype(200), qsizetype(1000), qsizetype(1302)}) {
            QList<qint64> keys;
            // Keys count down from 1302, so even the shortest lists contain unknown goods; the
            // longest one covers 1 to 1302.
            for (qint64 g = 1302; keys.size() < n; --g)
                keys << g;
            keys << keys.first(); // a repeated key is priced once
            const QHash<qint64, qint64> many = PartnerPrices(db, partner, keys);
            // Unknown goods and goods without a price row still get an entry of 0. The default of
            // -1 below tells such a 0 from a missing key.
            QCOMPARE(many.size(), n);
            for (qint64 g : keys)
                QCOMPARE(many.value(g, -1), single.value(g));
        }
        QVERIFY(PartnerPrices(db, partner, {}).isEmpty());

        // by a condition: the goods it selects that have a price row
        const QHash<qint64, qint64> where = PartnerPricesWhere(
            db, partner, QStringLiteral("g.menu_item_srl = :vitem"), {{"vitem", qint64(2)}});
        // Goods 2, 7, 12 and so on have item 2. Unlike the list lookup, the condition leaves out
        // those without a price row, such as 7, so 260 - 37 = 223 entries are expected.
        qsizetype expected = 0;
        for (qint64 g = 2; g <= 1300; g += 5)
            if (g % 7 != 0) {
                ++expected;
                QCOMPARE(where.value(g, -1), single.value(g));
            }
        QCOMPARE(where.size(), expected);
    }
};

QTEST_GUILESS_MAIN(TestPriceRule)
#include "test_price_rule.moc"
