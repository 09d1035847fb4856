/*
 * Runs the goods item code against a test database and checks what is stored, what is refused and
 * with which message. Pure helpers (code page 949 lengths, markup arithmetic, stock splitting) are
 * checked on values alone. The other tests build a Fixture, seed rows, call BulkPriceEdit,
 * UndoLastPriceEdit, SaveGoods or DeleteGoods, then read the columns back with SQL. Several tests
 * change the same rows through a second connection to pin down what happens when two workstations
 * work on one item. The test class has no fields, so tests share nothing through it and do not
 * depend on their order.
 */
#include "goods/goods_record.h"
#include "goods/goods_text.h"
#include "goods/price_edit.h"
#include "goods_fixtures.h"
#include "support/test_db.h"

#include <QTest>
#include <future>
#include <thread>

using namespace velmora;
using namespace velmora::test;

namespace {

// A seeded database for one test. Qt Test calls a data-driven test once per row, so a Fixture
// declared in the test body starts afresh for each row, and checks such as COUNT(*) = 0 can be
// absolute.
struct Fixture
{
    // Must stay above db: members are initialised in declaration order, and db is a reference
    // obtained from t.
    TestDatabase t;
    Database& db = t.db();
    Fixture()
    {
        insertLevels(db);
        insertCatalogue(db);
    }
    // Returns a single value as text, so numbers are compared as strings and several columns can
    // be joined with || into one comparison.
    QString v(const char* sql) { return value(db, QString::fromUtf8(sql)); }
};

// Builds a record that SaveGoods accepts as it stands, so a test can spoil one field and know that
// this field caused the refusal. Tests that save two items must pass a second barcode, because the
// default one would then be a duplicate.
GoodsRecord aRecord(const QString& name = QStringLiteral("새우깡"),
                    const QString& ea = QStringLiteral("8801000000011"))
{
    GoodsRecord r;
    r.menuSrl = 1;
    r.menuItemSrl = 1;
    r.goodsName = name;
    r.makerSrl = 2;
    r.eaBarcode = ea;
    r.purchasePrice = 800;
    r.standardPrice = 800;
    r.consumerPrice = 1500;
    // A zero is an entry that is present but not filled in, and SaveGoods may replace it with a
    // default price. That differs from std::nullopt, which stands for a level without an entry, as
    // missingPriceRowIsInsertedAndMissingLevelsAreLeftAlone shows.
    for (auto& p : r.companyPrices)
        p = 0;
    for (auto& p : r.onlinePrices)
        p = 0;
    return r;
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot whose name ends in _data supplies
// the rows for the slot of the same name without the suffix. The pairs must be renamed together,
// or the test runs without its rows.
class TestGoodsRecord : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void codePageBytes()
    {
        // Syllables outside KS X 1001 (똠, 뷁, 갂) are where IBM-949 and Windows-949 differ.
        QCOMPARE(Cp949Bytes(QStringLiteral("똠뷁갂가A")),
                 QByteArray("\x8c\x63\x94\xee\x81\x41\xb0\xa1\x41", 9));
        // Four syllables of two bytes each plus one for the letter A: 4 × 2 + 1 = 9, although the
        // string has 5 characters.
        QCOMPARE(Cp949Length(QStringLiteral("똠뷁갂가A")), 9);
        const QString ten = QString(10, QChar(0xB620)); // 똠 × 10 = 20 bytes
        // The limit counts bytes. Ten syllables fill the 20 bytes exactly, so the eleventh is
        // dropped whole.
        QCOMPARE(Cp949Left(ten + QStringLiteral("뷁"), 20), ten);
        // One byte for "a" and nine syllables make 19. A tenth would need bytes 20 and 21, so the
        // cut leaves 19 bytes and does not split a character in half.
        QCOMPARE(Cp949Left(QStringLiteral("a") + ten, 20), QStringLiteral("a") + ten.left(9));

        // The cases below place the limit at 20 bytes: 20 is accepted and 21 is refused. Invalid,
        // unlike Intermediate, makes a Qt input field reject the keystroke.
        Cp949LengthValidator v(GoodsTextBytes);
        int pos = 0;
        // validate() takes its text and position by non-const reference, so the inputs have to be
        // named variables and not temporaries.
        QString fits = ten;
        QCOMPARE(v.validate(fits, pos), QValidator::Acceptable);
        QString over = ten + QStringLiteral("a");
        QCOMPARE(v.validate(over, pos), QValidator::Invalid);
        // Ten letters and five syllables: 10 + 5 × 2 = 20 bytes in 15 characters, still within the
        // limit.
        QString mixed = QStringLiteral("abcdefghij뷁뷁뷁뷁뷁");
        QCOMPARE(v.validate(mixed, pos), QValidator::Acceptable);
    }

    // Rates are held as whole hundredths of a percent, so 12.5 % is 1250 and the price is 1000 ×
    // (10000 + 1250) / 10000 = 1125. Integers avoid the rounding of binary fractions.
    void ratesAndMarkups_data()
    {
        QTest::addColumn<QString>("rate");
        QTest::addColumn<qint64>("hundredths");
        QTest::addColumn<qint64>("price"); // of a purchase price of 1,000
        // The qint64 casts are needed: a row value must have exactly the type declared with
        // addColumn, and a plain literal would be an int.
        QTest::newRow("10") << "10" << qint64(1000) << qint64(1100);
        QTest::newRow("12.5") << "12.5" << qint64(1250) << qint64(1125);
        // 1000 × 10035 / 10000 is 1003.5, and the half is cut off, not rounded up.
        QTest::newRow("0.35 truncated") << "0.35" << qint64(35) << qint64(1003);
        QTest::newRow("third decimal cut") << "0.359" << qint64(35) << qint64(1003);
        // An empty rate counts as 0 %, which leaves the purchase price unchanged and is not an
        // error.
        QTest::newRow("empty") << "" << qint64(0) << qint64(1000);
        QTest::newRow("negative") << "-2.5" << qint64(-250) << qint64(975);
    }
    void ratesAndMarkups()
    {
        QFETCH(QString, rate);
        QFETCH(qint64, hundredths);
        QFETCH(qint64, price);
        QCOMPARE(HundredthsFromText(rate), hundredths);
        // The result is an optional because the calculation can refuse, so the expected price is
        // wrapped in the same type for QCOMPARE.
        QCOMPARE(MarkedUpPrice(1000, hundredths), std::optional<qint64>(price));
    }

    void markupTruncatesTowardZeroAndRefusesOverflow()
    {
        QCOMPARE(MarkedUpPrice(999, 35), std::optional<qint64>(1002)); // 1002.4965
        // The exact value is -1003.5. Cutting toward zero gives -1003, where rounding down would
        // give -1004.
        QCOMPARE(MarkedUpPrice(-1000, 35), std::optional<qint64>(-1003));
        // The marked-up price, about 55 % of the largest qint64, would itself fit. Multiplying by
        // 11000 before dividing would not, and the expected answer is nullopt, so a caller must
        // handle a refusal even when the final price is representable.
        QCOMPARE(MarkedUpPrice(std::numeric_limits<qint64>::max() / 2, 1000), std::nullopt);
    }

    // The accepted range is -9999 to 100000 hundredths, that is, above -100 % and up to and
    // including +1000 %. At -100 % the price would become 0, and below that negative.
    void bulkEditBoundsTheRates_data()
    {
        QTest::addColumn<qint64>("hundredths");
        QTest::addColumn<bool>("taken");
        QTest::newRow("-100 %") << qint64(-10000) << false;
        QTest::newRow("-150 %") << qint64(-15000) << false;
        QTest::newRow("just above -100 %") << qint64(-9999) << true;
        QTest::newRow("+1000 %") << qint64(100000) << true;
        QTest::newRow("just above +1000 %") << qint64(100001) << false;
        QTest::newRow("+9999 %") << qint64(999900) << false;
    }
    void bulkEditBoundsTheRates()
    {
        QFETCH(qint64, hundredths);
        QFETCH(bool, taken);
        Fixture f;
        // The purchase price of 1000 differs from the stored prices of 500, so a refused edit that
        // still wrote something would show up in the columns read below.
        insertGoodsItem(f.db, {.srl = 1, .purchase = 1000, .standard = 1000, .price = 500});
        PriceRates online;
        online.online = {hundredths};
        // The same rate is tried first as a customer level rate (level 71, company_price1) and
        // then as an online rate (consumer_price8), since both kinds must obey the same bounds.
        // For accepted rates the second pass works on a database the first has already edited, so
        // only ok is compared there.
        for (const PriceRates& rates : {PriceRates{{{71, hundredths}}, {}}, online}) {
            const PriceEditResult r = BulkPriceEdit(f.db, rates);
            QCOMPARE(r.ok, taken);
            if (!taken) {
                QCOMPARE(r.text, QStringLiteral("할증율은 -100%보다 크고 1,000% 이하로 입력하세요."));
                QCOMPARE(f.v(R"(SELECT company_price1 FROM "goods_price" WHERE goods_srl = 1)"),
                         QStringLiteral("500"));
                QCOMPARE(f.v(R"(SELECT consumer_price8 FROM "goods_price" WHERE goods_srl = 1)"),
                         QStringLiteral("500"));
                // A refused edit must not leave an undo record either, or the user could undo
                // something that never happened.
                QVERIFY(!HasPriceEditUndo(f.db));
            }
        }
    }

    // The undo gives back every price of the last edit except those changed since.
    void lastBulkEditIsUndoneWherePricesWereNotChangedSince()
    {
        Fixture f;
        insertGoodsItem(f.db, {.srl = 1, .purchase = 1000, .standard = 900, .price = 500});
        insertGoodsItem(f.db, {.srl = 2, .purchase = 2000, .standard = 2000, .price = 700});
        // Goods 3 has no goods_price row before the edit, and the checks at the end expect it to
        // have none after the undo.
        insertGoodsItem(f.db, {.srl = 3, .purchase = 300, .standard = 100, .priceRow = false});
        QCOMPARE(PriceEditGoodsCount(f.db), 3);
        QVERIFY(!HasPriceEditUndo(f.db));
        PriceRates rates;
        rates.company = {{71, 1000}, {72, -5000}}; // +10 %, -50 %; level 73 keeps its prices
        rates.online = {0};
        QVERIFY(BulkPriceEdit(f.db, rates).ok);
        // New prices are worked out from the purchase price of 1000, not from the old level price:
        // +10 % gives 1100, -50 % gives 500 and the online rate of 0 % gives 1000. The 500 for
        // level 72 happens to equal the old price; goods 2 tells the two apart, going from 700 to
        // 1000.
        QCOMPARE(f.v(R"(SELECT company_price1 || ',' || company_price2 || ',' || company_price3 || ',' ||
                         consumer_price8 FROM "goods_price" WHERE goods_srl = 1)"),
                 QStringLiteral("1100,500,500,1000"));
        QVERIFY(HasPriceEditUndo(f.db));

        // Another PC changes two prices after the edit.
        auto other = f.t.secondConnection();
        other->ExecCommand(
            QStringLiteral(R"(UPDATE "goods_price" SET company_price1 = 1234 WHERE goods_srl = 2)"));
        other->ExecCommand(QStringLiteral(R"(UPDATE "goods" SET standard_price = 1999 WHERE goods_srl = 1)"));

        const PriceUndoResult undone = UndoLastPriceEdit(f.db);
        QVERIFY(undone.ok);
        QCOMPARE(undone.goods, 3);
        // One change on each of two goods was made elsewhere: the level price of goods 2 and the
        // standard price of goods 1. The standard price is therefore covered by the undo's
        // comparison as well as the level and online prices.
        QCOMPARE(undone.kept, 2);
        // Reads the prices of one item as "standard:level 1,level 2,level 3,online". The inner
        // join needs a goods_price row, so goods 3 is checked separately.
        auto prices = [&](qint64 srl) {
            return value(f.db, QStringLiteral(R"(SELECT g.standard_price || ':' || p.company_price1 || ',' ||
                p.company_price2 || ',' || p.company_price3 || ',' || p.consumer_price8
                FROM "goods" g JOIN "goods_price" p ON p.goods_srl = g.goods_srl WHERE g.goods_srl = :vsrl)"),
                         {{"vsrl", srl}});
        };
        // The standard price typed on the other PC stays, while level 1 returns from 1100 to 500
        // and the online price from 1000 to 500. Keeping is decided per price, not per item.
        QCOMPARE(prices(1), QStringLiteral("1999:500,500,500,500"));
        // 1234 stays because it is no longer the 2200 that the edit wrote; level 2 goes back from
        // 1000 to 700.
        QCOMPARE(prices(2), QStringLiteral("2000:1234,700,700,700"));
        QCOMPARE(f.v(R"(SELECT standard_price FROM "goods" WHERE goods_srl = 3)"), QStringLiteral("100"));
        QCOMPARE(f.v(R"(SELECT COUNT(*) FROM "goods_price" WHERE goods_srl = 3)"), QStringLiteral("0"));
        QVERIFY(!HasPriceEditUndo(f.db));
        QVERIFY(!UndoLastPriceEdit(f.db).ok); // only the last edit, and only once
    }

    // A price another PC is changing while the undo runs is compared once that change is
    // committed, and kept.
    void undoKeepsAPriceChangedDuringIt()
    {
        if (!usingPostgres())
            QSKIP("needs two sessions on a server");
        Fixture f;
        insertGoodsItem(f.db, {.srl = 1, .purchase = 1000, .standard = 1000, .price = 500});
        QVERIFY(BulkPriceEdit(f.db, PriceRates{{{71, 1000}, {72, 1000}}, {}}).ok);
        // Signals that the other session has run its UPDATE and holds the row lock. Without it the
        // undo could finish before the competing change has begun.
        std::promise<void> locked;
        std::thread other([&] {
            auto db = f.t.secondConnection();
            Transaction tx(*db);
            db->ExecCommand(
                QStringLiteral(R"(UPDATE "goods_price" SET company_price1 = 4321 WHERE goods_srl = 1)"));
            locked.set_value();
            // Keeps the transaction open long enough for the undo to run into the locked row. A
            // slow machine that gets there after the commit still sees the same final prices, so
            // the delay affects what is exercised, not the expected result.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            tx.commit();
        });
        locked.get_future().wait();
        const PriceUndoResult undone = UndoLastPriceEdit(f.db);
        // Joined before any check, because a failing QVERIFY returns from the function, and
        // destroying a std::thread that is still joinable terminates the program.
        other.join();
        QVERIFY(undone.ok);
        // Level 1 keeps the 4321 committed during the undo. Level 2 in the same row was not
        // touched by the other session, so it returns from 1100 to 500.
        QCOMPARE(
            f.v(R"(SELECT company_price1 || ',' || company_price2 FROM "goods_price" WHERE goods_srl = 1)"),
            QStringLiteral("4321,500"));
    }

    // Cases are taken out first, then packs, and the rest are pieces: 31 with 12 per case and 6
    // per pack is 2 × 12 + 1 × 6 + 1.
    void stockSplit_data()
    {
        QTest::addColumn<qint64>("stock");
        QTest::addColumn<qint64>("box");
        QTest::addColumn<qint64>("ball");
        QTest::addColumn<qint64>("cases");
        QTest::addColumn<qint64>("packs");
        QTest::addColumn<qint64>("pieces");
        QTest::newRow("31 by 12/6") << qint64(31) << qint64(12) << qint64(6) << qint64(2) << qint64(1)
                                    << qint64(1);
        // After two cases 6 pieces remain, exactly one pack, yet they are expected as loose
        // pieces. A remainder has to exceed the unit size before it is split, and the next row
        // shows the same for a stock equal to one case.
        QTest::newRow("30 by 12/6") << qint64(30) << qint64(12) << qint64(6) << qint64(2) << qint64(0)
                                    << qint64(6);
        QTest::newRow("equal to case")
            << qint64(12) << qint64(12) << qint64(0) << qint64(0) << qint64(0) << qint64(12);
        // A size of 0 means that the unit does not exist; it must not be used as a divisor.
        QTest::newRow("no pack sizes")
            << qint64(40) << qint64(0) << qint64(0) << qint64(0) << qint64(0) << qint64(40);
        // Negative stock is not split but shown as pieces, so the sign appears in one place.
        QTest::newRow("negative") << qint64(-5) << qint64(12) << qint64(6) << qint64(0) << qint64(0)
                                  << qint64(-5);
    }
    void stockSplit()
    {
        QFETCH(qint64, stock);
        QFETCH(qint64, box);
        QFETCH(qint64, ball);
        QFETCH(qint64, cases);
        QFETCH(qint64, packs);
        QFETCH(qint64, pieces);
        const StockSplit s = SplitStock(stock, box, ball);
        // The extra parentheses keep the commas inside the braces from being read as separate
        // macro arguments.
        QCOMPARE(s, (StockSplit{cases, packs, pieces}));
        QCOMPARE(StockPieces(s, box, ball), std::optional<qint64>(stock)); // unchanged when saved back
    }

    // With the level prices all zero, a new item gets 800 in them and its consumer price of 1500
    // in the online ones. One typed level price switches off the default for the levels.
    void newItemTakesDefaultPricesUnlessOneIsTyped()
    {
        Fixture f;
        GoodsRecord r = aRecord();
        const GoodsSaveResult first = SaveGoods(f.db, r);
        QVERIFY(first.ok);
        QCOMPARE(first.goodsSrl, qint64(1));
        QCOMPARE(f.v(R"(SELECT company_price1 || '/' || company_price10 || '/' || consumer_price8 || '/' ||
                        consumer_price10 FROM "goods_price" WHERE goods_srl = 1)"),
                 QStringLiteral("800/800/1500/1500"));

        GoodsRecord tenth = aRecord(QStringLiteral("양파링"), QStringLiteral("8801000000028"));
        // Index 9 is stored in company_price10. The other levels now stay 0, as the 0/0/950 shows,
        // but the online prices still receive 1500: the two groups are defaulted independently.
        tenth.companyPrices[9] = 950;
        QVERIFY(SaveGoods(f.db, tenth).ok);
        QCOMPARE(f.v(R"(SELECT company_price1 || '/' || company_price9 || '/' || company_price10 || '/' ||
                        consumer_price8 FROM "goods_price" WHERE goods_srl = 2)"),
                 QStringLiteral("0/0/950/1500"));
        QVERIFY(!f.v(R"(SELECT regdate FROM "goods" WHERE goods_srl = 2)").isEmpty());
    }

    void requiredFieldsAreChecked()
    {
        Fixture f;
        // Two blanks count as no name, so the check has to look at the trimmed text. The barcode
        // case below does the same with one blank.
        GoodsSaveResult r = SaveGoods(f.db, aRecord(QStringLiteral("  ")));
        QVERIFY(!r.ok);
        QCOMPARE(r.text, QStringLiteral("제품명을 입력하세요."));
        QCOMPARE(r.caption, QStringLiteral("품목입력"));
        r = SaveGoods(f.db, aRecord(QStringLiteral("새우깡"), QStringLiteral(" ")));
        QCOMPARE(r.text, QStringLiteral("낱개바코드를 입력하세요."));
        QCOMPARE(f.v(R"(SELECT COUNT(*) FROM "goods")"), QStringLiteral("0"));
    }

    // Names, sizes, units and barcodes reach the PDAs, the ordering app and the receipt
    // printer: wire separators and characters code page 949 lacks are refused by name.
    void deviceTextsRefused_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::newRow("name with |") << "name"
                                     << "새우|깡"
                                     << "name"
                                     << "제품명: 장치 통신의 구분 문자 \"|\"는 쓸 수 없습니다";
        QTest::newRow("size with ^") << "size"
                                     << "120^g"
                                     << "size"
                                     << "규격: 장치 통신의 구분 문자 \"^\"는 쓸 수 없습니다";
        // The emoji lies outside the basic plane and takes two UTF-16 units, yet the message must
        // quote it as one character.
        QTest::newRow("unit with emoji") << "unit"
                                         << "😀"
                                         << "unit"
                                         << "단위: 코드 페이지 949로 나타낼 수 없는 글자 \"😀\"가 있습니다";
        QTest::newRow("case barcode with $") << "box"
                                             << "880$1"
                                             << "boxbarcode"
                                             << "박스바코드: 장치 통신의 구분 문자 \"$\"는 쓸 수 없습니다";
        // A control character cannot be shown in a message, so it is described by name and code
        // point instead of being quoted.
        QTest::newRow("name with a line feed") << "name"
                                               << "새우\n깡"
                                               << "name"
                                               << "제품명: 제어 문자 줄바꿈(U+000A)은(는) 쓸 수 없습니다";
        QTest::newRow("name with ő") << "name"
                                     << "Győr 과자"
                                     << "name"
                                     << "제품명: 코드 페이지 949로 나타낼 수 없는 글자 \"ő\"가 있습니다";
    }
    // Spoils one text of an otherwise valid record. Besides the message, the result names the
    // refused field, which for the case barcode is "boxbarcode" and not the test's own key "box".
    void deviceTextsRefused()
    {
        QFETCH(QString, column);
        QFETCH(QString, typed);
        QFETCH(QString, field);
        QFETCH(QString, text);
        Fixture f;
        GoodsRecord r = aRecord();
        (column == u"name"   ? r.goodsName
         : column == u"size" ? r.standardSize
         : column == u"unit" ? r.unit
                             : r.boxBarcode) = typed;
        const GoodsSaveResult result = SaveGoods(f.db, r);
        QVERIFY(!result.ok);
        QCOMPARE(result.caption, QStringLiteral("품목입력"));
        QCOMPARE(result.text, text);
        QCOMPARE(result.field, field);
        QCOMPARE(f.v(R"(SELECT COUNT(*) FROM "goods")"), QStringLiteral("0"));
    }

    // Whoever calls the save (the window checks first, an import or a later caller may
    // not): a negative number is refused by name and nothing is stored.
    void negativeNumbersRefused_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("label");
        QTest::newRow("stock of a new item") << "stock"
                                             << "현 재고";
        QTest::newRow("purchase price") << "purchase"
                                        << "입고가";
        QTest::newRow("outbound count") << "deliveryea"
                                        << "출고단위 수량";
        QTest::newRow("rack row") << "rackrow"
                                  << "RACK 행";
        QTest::newRow("level price") << "company"
                                     << "거래처 출고가";
        QTest::newRow("online price") << "online"
                                      << "온라인 판매가 출고가";
    }
    // Puts one negative number into a valid record and expects the message to start with that
    // field's label. The last branch takes whatever key is left, so a new row needs its own branch
    // or it would test the online price.
    void negativeNumbersRefused()
    {
        QFETCH(QString, number);
        QFETCH(QString, label);
        Fixture f;
        GoodsRecord r = aRecord();
        if (number == u"stock")
            r.systemStock = -36;
        else if (number == u"purchase")
            r.purchasePrice = -800;
        else if (number == u"deliveryea")
            r.deliveryEa = -1;
        else if (number == u"rackrow")
            r.rackRow = -2;
        else if (number == u"company")
            r.companyPrices[1] = -500;
        else
            r.onlinePrices[0] = -1;
        const GoodsSaveResult result = SaveGoods(f.db, r);
        QVERIFY(!result.ok);
        QCOMPARE(result.text, label + QStringLiteral("에는 0 이상의 숫자를 입력하세요."));
        QCOMPARE(f.v(R"(SELECT COUNT(*) FROM "goods")"), QStringLiteral("0"));
    }

    // A barcode must be unique over the piece, pack and case columns together, because a scanned
    // code has to lead to one item. Comparing each column only with itself would miss these rows.
    void barcodesAreUniqueAcrossTheThreeColumns_data()
    {
        QTest::addColumn<QString>("ea");
        QTest::addColumn<QString>("ball");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("field"); // refused field, empty when saved
        QTest::newRow("piece = other's case") << "880003"
                                              << ""
                                              << ""
                                              << "eabarcode";
        QTest::newRow("pack = other's piece") << "990001"
                                              << "880001"
                                              << ""
                                              << "ballbarcode";
        QTest::newRow("case = other's pack") << "990001"
                                             << ""
                                             << "880002"
                                             << "boxbarcode";
        // When one record carries the same code twice, the refusal names the later column, here
        // the case, and not the piece.
        QTest::newRow("twice on one item") << "990001"
                                           << ""
                                           << "990001"
                                           << "boxbarcode";
        QTest::newRow("all new") << "990001"
                                 << "990002"
                                 << "990003"
                                 << "";
    }
    void barcodesAreUniqueAcrossTheThreeColumns()
    {
        QFETCH(QString, ea);
        QFETCH(QString, ball);
        QFETCH(QString, box);
        QFETCH(QString, field);
        Fixture f;
        insertGoodsItem(f.db, {.srl = 7,
                               .ea = QStringLiteral("880001"),
                               .ball = QStringLiteral("880002"),
                               .box = QStringLiteral("880003")});
        GoodsRecord r = aRecord(QStringLiteral("새우깡"), ea);
        r.ballBarcode = ball;
        r.boxBarcode = box;
        const GoodsSaveResult result = SaveGoods(f.db, r);
        QCOMPARE(result.ok, field.isEmpty());
        QCOMPARE(result.field, field);
        // The item inserted by the fixture is already there, so 2 means that the new one was
        // stored and 1 that it was refused.
        QCOMPARE(f.v(R"(SELECT COUNT(*) FROM "goods")"),
                 field.isEmpty() ? QStringLiteral("2") : QStringLiteral("1"));
        if (field == u"eabarcode")
            QCOMPARE(result.text,
                     QStringLiteral("이미 다른 품목에 등록된 바코드입니다.\r880003 : 신라면 (품목번호 7)"));

        // The item keeps its own barcodes when it is saved again.
        std::optional<GoodsRecord> own = LoadGoods(f.db, 7);
        QVERIFY(own);
        own->goodsName = QStringLiteral("신라면 멀티");
        QVERIFY(SaveGoods(f.db, *own).ok);
    }

    // Duplicates stored before the check existed stay savable; a save that brings a
    // duplicate in (a changed barcode) is refused.
    void onlyIntroducedDuplicatesAreRefused_data()
    {
        QTest::addColumn<qint64>("srl");
        QTest::addColumn<QString>("ea");
        QTest::addColumn<QString>("ball");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("field"); // refused field, empty when saved
        QTest::newRow("piece shared with another, untouched") << qint64(8) << "880001"
                                                              << ""
                                                              << ""
                                                              << "";
        // Item 9 was seeded with the same code as piece and pack. Saving it unchanged has to work,
        // or staff could not correct its price without first sorting out the barcodes.
        QTest::newRow("piece equal to own pack, untouched") << qint64(9) << "770001"
                                                            << "770001"
                                                            << ""
                                                            << "";
        QTest::newRow("pack emptied") << qint64(9) << "770001"
                                      << ""
                                      << ""
                                      << "";
        // The old piece and pack duplicate is tolerated even here, but the case barcode was empty
        // before and now brings in another one, so that field is the one refused.
        QTest::newRow("case made equal to own piece") << qint64(9) << "770001"
                                                      << "770001"
                                                      << "770001"
                                                      << "boxbarcode";
        QTest::newRow("pack changed to another's case") << qint64(8) << "880001"
                                                        << "880003"
                                                        << ""
                                                        << "ballbarcode";
        QTest::newRow("piece changed to another's pack") << qint64(9) << "880002"
                                                         << "770001"
                                                         << ""
                                                         << "eabarcode";
    }
    void onlyIntroducedDuplicatesAreRefused()
    {
        QFETCH(qint64, srl);
        QFETCH(QString, ea);
        QFETCH(QString, ball);
        QFETCH(QString, box);
        QFETCH(QString, field);
        Fixture f;
        insertGoodsItem(f.db, {.srl = 7,
                               .ea = QStringLiteral("880001"),
                               .ball = QStringLiteral("880002"),
                               .box = QStringLiteral("880003")});
        // insertGoodsItem writes the rows without going through SaveGoods, which would refuse
        // these duplicates.
        insertGoodsItem(f.db, {.srl = 8, .ea = QStringLiteral("880001")});
        insertGoodsItem(f.db, {.srl = 9, .ea = QStringLiteral("770001"), .ball = QStringLiteral("770001")});
        std::optional<GoodsRecord> r = LoadGoods(f.db, srl);
        QVERIFY(r);
        r->purchasePrice = 950; // the change the staff came for
        r->eaBarcode = ea;
        r->ballBarcode = ball;
        r->boxBarcode = box;
        const GoodsSaveResult result = SaveGoods(f.db, *r);
        QCOMPARE(result.field, field);
        QCOMPARE(result.ok, field.isEmpty());
        // The purchase price shows whether the whole save went through: 950 when accepted, still
        // the seeded 0 when refused.
        QCOMPARE(value(f.db, QStringLiteral(R"(SELECT purchase_price FROM "goods" WHERE goods_srl = :vsrl)"),
                       {{"vsrl", srl}}),
                 field.isEmpty() ? QStringLiteral("950") : QStringLiteral("0"));
    }

    void editedRecordMovesStockOnlyByTheTypedDifference()
    {
        Fixture f;
        insertGoodsItem(f.db, {.srl = 5, .boxIn = 12, .ballIn = 6, .stock = 100, .price = 700});
        std::optional<GoodsRecord> loaded = LoadGoods(f.db, 5);
        QVERIFY(loaded);
        // Another workstation confirms a delivery of 30 while the record is open.
        auto other = f.t.secondConnection();
        other->ExecCommand(
            QStringLiteral(R"(UPDATE "goods" SET system_stock = system_stock - 30 WHERE goods_srl = 5)"));

        // This copy still holds the stock of 100 read before the delivery. Writing that number
        // back would cancel the delivery, so SaveGoods must leave the stock column alone when no
        // difference is given.
        GoodsRecord edited = *loaded;
        edited.companyPrices[0] = 750;
        QVERIFY(SaveGoods(f.db, edited).ok); // stock fields untouched
        QCOMPARE(f.v(R"(SELECT system_stock FROM "goods" WHERE goods_srl = 5)"), QStringLiteral("70"));
        QCOMPARE(f.v(R"(SELECT company_price1 FROM "goods_price" WHERE goods_srl = 5)"),
                 QStringLiteral("750"));

        // The third argument is a difference added to the stock now in the database: 70 + 5 = 75,
        // not 100 + 5.
        QVERIFY(SaveGoods(f.db, edited, 5).ok); // five pieces typed on top of what was loaded
        QCOMPARE(f.v(R"(SELECT system_stock FROM "goods" WHERE goods_srl = 5)"), QStringLiteral("75"));
    }

    void deliveryConfirmedDuringTheSaveKeepsItsStock()
    {
        if (!usingPostgres())
            QSKIP("two writers at once need the PostgreSQL server");
        Fixture f;
        insertGoodsItem(f.db, {.srl = 5, .stock = 100, .price = 700});
        std::optional<GoodsRecord> loaded = LoadGoods(f.db, 5);
        QVERIFY(loaded);
        loaded->companyPrices[0] = 780;

        // The confirmation holds the goods row until it commits; the save waits for it.
        std::promise<void> locked;
        // The thread gets its own copy of the configuration and opens its own connection, so the
        // two writers are separate sessions.
        std::thread confirmation([config = f.t.config(), &locked] {
            Database other(config);
            if (!other.open()) {
                // The promise is fulfilled on this path too; otherwise the main thread would wait
                // for ever when the connection fails. The stock check then fails with 100 instead
                // of 70.
                locked.set_value();
                return;
            }
            Transaction tx(other);
            other.ExecCommand(
                QStringLiteral(R"(UPDATE "goods" SET system_stock = system_stock - 30 WHERE goods_srl = 5)"));
            locked.set_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            tx.commit();
        });
        locked.get_future().wait();
        const GoodsSaveResult saved = SaveGoods(f.db, *loaded);
        // Joining comes before the checks, since a failed one returns early and would destroy a
        // running thread. It also ends the use of the local promise that the thread holds by
        // reference.
        confirmation.join();
        QVERIFY(saved.ok);
        QCOMPARE(f.v(R"(SELECT system_stock FROM "goods" WHERE goods_srl = 5)"), QStringLiteral("70"));
        QCOMPARE(f.v(R"(SELECT company_price1 FROM "goods_price" WHERE goods_srl = 5)"),
                 QStringLiteral("780"));
    }

    // An empty optional means that the window has no entry for the level. On insert such a level
    // takes the standard price of 900, and on update its stored price is left as it is.
    void missingPriceRowIsInsertedAndMissingLevelsAreLeftAlone()
    {
        Fixture f;
        insertGoodsItem(f.db, {.srl = 3, .standard = 900, .priceRow = false});
        std::optional<GoodsRecord> r = LoadGoods(f.db, 3);
        QVERIFY(r);
        r->companyPrices.fill(std::nullopt);
        r->onlinePrices.fill(std::nullopt);
        r->companyPrices[0] = 1200; // only level 71 has a row in the window
        QVERIFY(SaveGoods(f.db, *r).ok);
        QCOMPARE(f.v(R"(SELECT company_price1 || '/' || company_price2 || '/' || consumer_price8
                        FROM "goods_price" WHERE goods_srl = 3)"),
                 QStringLiteral("1200/900/0"));

        r->companyPrices[0] = 1300;
        QVERIFY(SaveGoods(f.db, *r).ok); // an existing row: level 72 keeps its price
        QCOMPARE(
            f.v(R"(SELECT company_price1 || '/' || company_price2 FROM "goods_price" WHERE goods_srl = 3)"),
            QStringLiteral("1300/900"));
    }

    void savingADeletedItemIsRefused()
    {
        Fixture f;
        insertGoodsItem(f.db, {.srl = 4});
        std::optional<GoodsRecord> r = LoadGoods(f.db, 4);
        // Deletes only the goods row, behind the back of the loaded record, and leaves its
        // goods_price row in place.
        f.db.ExecCommand(QStringLiteral(R"(DELETE FROM "goods" WHERE goods_srl = 4)"));
        const GoodsSaveResult result = SaveGoods(f.db, *r);
        QVERIFY(!result.ok);
        // gone tells a vanished item apart from a refused input. The price row count of 1 below
        // shows that the refused save neither added nor removed a row.
        QVERIFY(result.gone);
        QCOMPARE(f.v(R"(SELECT COUNT(*) FROM "goods_price")"), QStringLiteral("1"));
    }

    void deleteRemovesItemAndPricesAndWritesTheAuditRow()
    {
        Fixture f;
        insertGoodsItem(f.db, {.srl = 9, .name = QStringLiteral(" 짜파게티 ")});
        // Seeds the log with number 4 so that the audit row's own number can be checked: it has to
        // continue with 5, even though the existing entry belongs to another table.
        f.db.ExecCommand(
            QStringLiteral(R"(INSERT INTO "Tsystem_log" (Tsystem_log_srl, table_name) VALUES (4, 'sale'))"));
        QVERIFY(DeleteGoods(f.db, 9, 7, QStringLiteral("김직원")));
        QCOMPARE(f.v(R"(SELECT COUNT(*) FROM "goods")"), QStringLiteral("0"));
        QCOMPARE(f.v(R"(SELECT COUNT(*) FROM "goods_price")"), QStringLiteral("0"));
        // The audit row takes the name from the item before it is deleted, trimmed of the blanks
        // it was stored with, and the 7 and the staff name from the arguments of DeleteGoods.
        QCOMPARE(
            f.v(R"(SELECT Tsystem_log_srl || '|' || table_name || '|' || table_srl || '|' || job_gubun || '|' ||
                        job_title || '|' || job_note || '|' || officeman_srl || '|' || man_name
                        FROM "Tsystem_log" WHERE table_name = 'goods')"),
            QStringLiteral("5|goods|9|d|품목삭제|짜파게티|7|김직원"));
        // The item no longer exists, so a second deletion reports failure and does not pass as a
        // success.
        QVERIFY(!DeleteGoods(f.db, 9, 7, QStringLiteral("김직원")));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the code that moc generates for it has to
// be included after the class; without it the test would not link.
QTEST_MAIN(TestGoodsRecord)
#include "test_goods_record.moc"
