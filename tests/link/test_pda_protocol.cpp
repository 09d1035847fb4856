/*
 * Feeds raw request strings to PdaProtocol in-process and compares the replies, the rows left in
 * the database and the calls made on the context. A request is a header with fields split by '|',
 * then body parts that each open with '^', and a closing '$'; replies have the same shape. A test
 * fills a fresh TestDatabase with the staff, partners or goods it needs and passes its requests
 * through run(), which returns the replies as a list. Database and FakeContext live for the whole
 * test, so requests build on each other and their order matters. Tests that compare stored dates
 * or times pin the database clock first.
 */
#include "core/password.h"
#include "link/fake_context.h"
#include "link/pda_protocol.h"
#include "orders/order_fixtures.h"
#include "support/test_db.h"

#include <QTest>
#include <atomic>
#include <thread>

using namespace velmora;
using namespace velmora::test;

namespace {

// Stored rows show this moment as regdate 20240305 and regtime 083015, and board calls carry the
// same date, so changing it means changing the expected strings as well.
const QDateTime kMorning(QDate(2024, 3, 5), QTime(8, 30, 15));

// Partner 7 (level 75) with goods 1 (company_price5 1005, 10 % off in its category),
// goods 2 (2005) and goods 3 (3005) without category.
void orderFixture(Database& db)
{
    // The "Y" given here comes back in the order's discount_check column, while an order for an
    // unregistered partner has that column empty.
    addPartner(
        db,
        {.srl = 7, .company = QStringLiteral("가나상회"), .level = 75, .discountCheck = QStringLiteral("Y")});
    addGoods(
        db,
        {.srl = 1, .name = QStringLiteral("신라면"), .menu = 1, .menuItem = 2, .prices = levelPrices(1000)});
    addGoods(db, {.srl = 2, .name = QStringLiteral("짜파게티"), .prices = levelPrices(2000)});
    addGoods(db, {.srl = 3, .name = QStringLiteral("너구리"), .prices = levelPrices(3000)});
    // Menu 1, item 2 and partner 7 match goods 1 and the partner above, so only goods 1 gets
    // cheaper: 1005 less 10 % is 904.5, and the order lines store 905. Goods 2 and 3 have no
    // category and keep 2005 and 3005.
    addDiscount(db, 1, 2, 7, QStringLiteral("10"));
}

// body part of "OUTPS0005": goods|name|size|unit|x|quantity|ball|box|barcode|discount|line
QString line(int goods, const QString& name, int quantity, int discount, int detailNo)
{
    // %1 stands in the pattern twice, so the goods number also ends the barcode: line(2, "b", 5,
    // 0, 1) gives "^2|b|120g|개|x|5|6|24|8802|0|1". The arguments are filled in one after the
    // other, so a name holding a percent sign and a digit would be taken for a later placeholder.
    return QStringLiteral("^%1|%2|120g|개|x|%3|6|24|880%1|%4|%5")
        .arg(goods)
        .arg(name)
        .arg(quantity)
        .arg(discount)
        .arg(detailNo);
}

// The count comes back as text, so callers compare it with strings such as "0".
QString count(Database& db, const QString& table)
{
    return value(db, QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table));
}

} // namespace

// Qt Test runs the private slots as test functions, and a slot ending in _data supplies the rows
// for the one with the same name. Each test function creates its own protocol object and, where it
// needs one, its own database, so none relies on what another left behind.
class TestPdaProtocol : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void gateAndRequestsWithoutWork()
    {
        TestDatabase t;
        PdaProtocol pda;
        FakeContext ctx(t.db());
        // 0001 is the login that sets the identity, so it has to be open; order entry (0005) and
        // goods search (0007) are not.
        QVERIFY(pda.isOpenRequest(QStringLiteral("OUTPS0000")) &&
                pda.isOpenRequest(QStringLiteral("OUTPS0001")));
        QVERIFY(!pda.isOpenRequest(QStringLiteral("OUTPS0007")) &&
                !pda.isOpenRequest(QStringLiteral("OUTPS0005")));
        // Fields count from 0 with the code itself, so in "OUTPS0005|5|7|0|..." field 1 is the
        // staff number 5.
        QCOMPARE(pda.identityField(QStringLiteral("OUTPS0005")), 1);
        QCOMPARE(pda.identityField(QStringLiteral("OUTPS0012")), 1);
        QCOMPARE(pda.replyPrefix(), QStringLiteral("OUTS"));

        QCOMPARE(run(pda, ctx, QStringLiteral("OUTPS0000^x$")), QStringList{QStringLiteral("OUTS0000^OK$")});
        // Replies go by body part, not by request: "^x^y" holds two parts and gets two replies.
        QCOMPARE(run(pda, ctx, QStringLiteral("OUTPS0000^x^y$")),
                 QStringList({QStringLiteral("OUTS0000^OK$"), QStringLiteral("OUTS0000^OK$")}));
        // a header alone gets no reply; neither do 0008 and 0009
        QCOMPARE(run(pda, ctx, QStringLiteral("OUTPS0000$")), QStringList());
        // The same holds for a code that does look something up: without a body part 0002 stays
        // silent instead of listing the groups.
        QCOMPARE(run(pda, ctx, QStringLiteral("OUTPS0002|5$")), QStringList());
        QCOMPARE(run(pda, ctx, QStringLiteral("OUTPS0008|5^x$")), QStringList());
        QCOMPARE(run(pda, ctx, QStringLiteral("OUTPS0009|5^x$")), QStringList());
        // An unknown code is still answered, under a fixed ERROR9999 prefix rather than its own
        // number.
        QCOMPARE(run(pda, ctx, QStringLiteral("OUTPS0099|5^x$")),
                 QStringList{QStringLiteral("ERROR9999^OK$")});
        // Only the fourth field of the part is returned: a|b|c|42 gives 42. The next request has
        // one field, so there is no fourth to read.
        QCOMPARE(run(pda, ctx, QStringLiteral("OUTPS0011|5^a|b|c|42$")),
                 QStringList{QStringLiteral("OUTS0011^OK|42$")});
        // a part that lacks a field its code reads fails the request
        QCOMPARE(run(pda, ctx, QStringLiteral("OUTPS0011|5^a$")),
                 QStringList{QStringLiteral("OUTS0011^NO$")});
    }

    // Covers both ways a password can be stored, as plain text for staff 5 and as a hash for staff
    // 6, and what a login leaves behind: the identity on the connection record, an entry in
    // ctx.logins and a row in TLogin_Log.
    void login()
    {
        TestDatabase t;
        Database& db = t.db();
        db.pinClock(kMorning);
        // The blank after the name is deliberate: the reply, ctx.logins and the log row are all
        // expected to hold the name without it.
        addStaff(db, 5, QStringLiteral("홍길동 "), QStringLiteral("123456"), QStringLiteral("010-1111-2222"));
        addStaff(db, 6, QStringLiteral("김철수"), hashPassword(QStringLiteral("567890")),
                 QStringLiteral("010-3333-4444"));
        PdaProtocol pda;
        FakeContext ctx(db);

        QCOMPARE(run(pda, ctx, QStringLiteral("OUTPS0001|0^9999$")),
                 QStringList{QStringLiteral("OUTS0001^NO$")});
        // a stored hash is no password
        QCOMPARE(run(pda, ctx,
                     QStringLiteral("OUTPS0001|0^") +
                         value(db, QStringLiteral(
                                       R"(SELECT man_password FROM "officeman" WHERE officeman_srl = 6)"))),
                 QStringList{QStringLiteral("OUTS0001^NO$")});
        // Both refusals above must leave nothing behind: no log row, no login reported to the
        // context and no identity on the connection.
        QCOMPARE(count(db, QStringLiteral("TLogin_Log")), QStringLiteral("0"));
        QVERIFY(ctx.logins.isEmpty());
        QVERIFY(ctx.record.identity.isEmpty());

        // no 'rackrow' setting: 4 rack rows
        QCOMPARE(run(pda, ctx, QStringLiteral("OUTPS0001|0^ 123456 $")),
                 QStringList{QStringLiteral("OUTS0001^OK|4|홍길동$")});
        // The identity is the staff number as text. The password was sent with a blank on either
        // side, so this login also shows that the blanks around it are ignored.
        QCOMPARE(ctx.record.identity, QStringLiteral("5"));
        QCOMPARE(ctx.logins.size(), 1);
        QCOMPARE(ctx.logins[0].mobile, QStringLiteral("010-1111-2222"));
        QCOMPARE(ctx.logins[0].staffSrl, QStringLiteral("5"));
        QCOMPARE(ctx.logins[0].staffName, QStringLiteral("홍길동"));
        QCOMPARE(value(db, QStringLiteral(
                               R"(SELECT regdate || regtime || '|' || officeman_srl || '|' || man_name || '|'
            || login_type || '|' || login_note || '|' || login_ip FROM "TLogin_Log")")),
                 QStringLiteral("20240305083015|5|홍길동|3|PDA 출고 접속|0"));

        // hashed staff passwords log in too; the setting gives the rack rows
        db.ExecCommand(QStringLiteral(
            R"(INSERT INTO "Tsystem_setup" (setup_part, setup_srl, setup_key1) VALUES ('rackrow', '0', '6단'))"));
        // The setting is text with a unit after the number, "6단", and only the leading 6 reaches
        // the reply.
        QCOMPARE(run(pda, ctx, QStringLiteral("OUTPS0001|0^567890$")),
                 QStringList{QStringLiteral("OUTS0001^OK|6|김철수$")});
        // A second login on the same connection replaces the identity of the first.
        QCOMPARE(ctx.record.identity, QStringLiteral("6"));
        QCOMPARE(count(db, QStringLiteral("TLogin_Log")), QStringLiteral("2"));

        // a log row that cannot be written does not fail the login
        db.ExecCommand(QStringLiteral(R"(DROP TABLE "TLogin_Log")"));
        QCOMPARE(run(pda, ctx, QStringLiteral("OUTPS0001|0^123456$")),
                 QStringList{QStringLiteral("OUTS0001^OK|6|홍길동$")});
        // The login without a log table is reported like the two before it, which makes three
        // entries. The check after it makes sure that the failed insert left no transaction open
        // for later requests to run in.
        QCOMPARE(ctx.logins.size(), 3);
        QVERIFY(!db.inTransaction());
    }

    // Covers the three partner requests: 0002 lists groups, 0003 finds partners by number or text
    // and 0004 lists the partners of one group. An empty result is answered with NO, not with an
    // empty list.
    void partnerLookups()
    {
        TestDatabase t;
        Database& db = t.db();
        // Only groups of type 2 are listed, so 'hidden' with type 1 must not appear. The reply
        // goes by name and not by number: A group (4) comes before B group (3).
        db.ExecCommand(QStringLiteral(R"(INSERT INTO "member_group" (member_group_srl, group_name, group_type)
            VALUES (0, '그룹 미설정', 2), (3, 'B group', 2), (4, 'A group', 2), (5, 'hidden', 1))"));
        // Only the company name begins with 010 here; the telephone does not contain it. Partner 2
        // is the other way round, so the text search needs both of its conditions to find the
        // pair.
        addPartner(db, {.srl = 1,
                        .company = QStringLiteral("010마트"),
                        .tel = QStringLiteral("0311112222"),
                        .level = 75,
                        .group = 4,
                        .totalTab = 1500});
        addPartner(db, {.srl = 2,
                        .company = QStringLiteral("다라상회"),
                        .tel = QStringLiteral("01098765432"),
                        .group = 4});
        addPartner(db,
                   {.srl = 3, .company = QStringLiteral("100%상회"), .tel = QStringLiteral("0325550000")});
        // Its name begins with 010, its telephone 0100 contains it and it is in group 4, so
        // userType 1 is all that keeps it out of the results below.
        addPartner(db, {.srl = 4,
                        .company = QStringLiteral("010공급"),
                        .tel = QStringLiteral("0100"),
                        .group = 4,
                        .userType = 1});
        PdaProtocol pda;
        FakeContext ctx(db);

        QCOMPARE(run(pda, ctx, QStringLiteral("OUTPS0002|5^x$")),
                 QStringList{QStringLiteral("OUTS0002^4|A group^3|B group^0|그룹 미설정$")});
        // The fields are number, company, telephone, running total, level and two flags.
        QCOMPARE(run(pda, ctx, QStringLiteral("OUTPS0003|5^1|x$")),
                 QStringList{QStringLiteral("OUTS0003^1|010마트|0311112222|1500|75|N|N$")});
        QCOMPARE(run(pda, ctx, QStringLiteral("OUTPS0003|5^4|x$")),
                 QStringList{QStringLiteral("OUTS0003^NO$")}); // supplier
        // "9x" is refused as a whole; it is not read as partner 9.
        QCOMPARE(run(pda, ctx, QStringLiteral("OUTPS0003|5^9x|x$")),
                 QStringList{QStringLiteral("OUTS0003^NO$")});

        // "0" and a text: company begins with it or telephone contains it
        QStringList r = run(pda, ctx, QStringLiteral("OUTPS0003|5^0|010$"));
        QCOMPARE(r.size(), 1);
        // mid(9) cuts off "OUTS0003^", which is nine characters, and chopped(1) the closing '$'.
        // The rows are sorted because the test does not depend on the order in which the search
        // returns them.
        QStringList rows = r[0].mid(9).chopped(1).split(u'^');
        rows.sort();
        QCOMPARE(rows, QStringList({QStringLiteral("1|010마트|0311112222|1500|75|N|N"),
                                    QStringLiteral("2|다라상회|01098765432|0|80|N|N")}));
        QCOMPARE(run(pda, ctx, QStringLiteral("OUTPS0003|5^0|100%$")),
                 QStringList{QStringLiteral("OUTS0003^3|100%상회|0325550000|0|80|N|N$")});
        // '_' has to be matched as an ordinary character. As a LIKE wildcard "_0" would find
        // partner 3 by its name, which begins with 10, and partner 2 by the 10 in its telephone.
        QCOMPARE(run(pda, ctx, QStringLiteral("OUTPS0003|5^0|_0$")),
                 QStringList{QStringLiteral("OUTS0003^NO$")});

        r = run(pda, ctx, QStringLiteral("OUTPS0004|5^4$"));
        QCOMPARE(r.size(), 1);
        QVERIFY(r[0].startsWith(QStringLiteral("OUTS0004^")));
        // One '^' stands before each row, so two of them mean two partners, whatever their order.
        QCOMPARE(r[0].count(u'^'), 2); // partners 1 and 2, not the supplier
        QCOMPARE(run(pda, ctx, QStringLiteral("OUTPS0004|5^9$")),
                 QStringList{QStringLiteral("OUTS0004^NO$")});

        db.ExecCommand(QStringLiteral(R"(DELETE FROM "member_group")"));
        QCOMPARE(run(pda, ctx, QStringLiteral("OUTPS0002|5^x$")),
                 QStringList{QStringLiteral("OUTS0002^NO$")});
    }

    // A search part holds the text and the kind of search: barcode, goodssrl or goodsname. The
    // reply header repeats the kind, and each row ends with the packing that was matched: ea, ball
    // or box.
    void goodsSearch()
    {
        TestDatabase t;
        Database& db = t.db();
        // The three barcodes differ so that each search below can hit only one of them. The rack
        // row is a single blank, to show that it is treated as empty.
        addGoods(db, {.srl = 11,
                      .name = QStringLiteral("새우깡"),
                      .ea = QStringLiteral("8801"),
                      .ball = QStringLiteral("8802"),
                      .box = QStringLiteral("8803"),
                      .ballIn = 6,
                      .boxIn = 24,
                      .rackCol = QStringLiteral("3"),
                      .rackRow = QStringLiteral(" "),
                      .stock = 40,
                      .standardPrice = 1200,
                      .purchasePrice = 900});
        addGoods(db, {.srl = 12, .name = QStringLiteral("감자깡"), .ea = QStringLiteral("8811")});
        PdaProtocol pda;
        FakeContext ctx(db);
        // Fields in order: number, name, size, unit, stock, piece barcode, inner pack barcode and
        // count, case barcode and count, standard price, purchase price, rack column, rack row. A
        // blank rack field is sent as x. The row stops before its last field, which depends on the
        // search.
        const QString row11 = QStringLiteral("11|새우깡|120g|개|40|8801|8802|6|8803|24|1200|900|3|x|");
        QCOMPARE(run(pda, ctx, QStringLiteral("OUTPS0007|5^8803|barcode$")),
                 QStringList{QStringLiteral("OUTS0007|barcode^") + row11 + QStringLiteral("box$")});
        QCOMPARE(run(pda, ctx, QStringLiteral("OUTPS0007|5^8802|barcode$")),
                 QStringList{QStringLiteral("OUTS0007|barcode^") + row11 + QStringLiteral("ball$")});
        QCOMPARE(run(pda, ctx, QStringLiteral("OUTPS0007|5^8801|barcode$")),
                 QStringList{QStringLiteral("OUTS0007|barcode^") + row11 + QStringLiteral("ea$")});
        // Without a hit the header still names the kind of search, and the body is just NO.
        QCOMPARE(run(pda, ctx, QStringLiteral("OUTPS0007|5^9999|barcode$")),
                 QStringList{QStringLiteral("OUTS0007|barcode^NO$")});
        // A search by number is answered under the label STR, not under the word the device sent.
        // Goods 12 has no inner pack or case barcode: those fields stay empty, while its empty
        // rack fields become x.
        QCOMPARE(run(pda, ctx, QStringLiteral("OUTPS0007|5^12|goodssrl$")),
                 QStringList{QStringLiteral("OUTS0007|STR^12|감자깡|120g|개|0|8811||0||0|0|0|x|x|ea$")});
        // Rows come in the order of the names, so goods 12 stands before goods 11. A hit by name
        // or number ends in ea, as no barcode was matched.
        QCOMPARE(run(pda, ctx, QStringLiteral("OUTPS0007|5^깡|goodsname$")),
                 QStringList{QStringLiteral("OUTS0007|goodsname^12|감자깡|120g|개|0|8811||0||0|0|0|x|x|ea^") +
                             row11 + QStringLiteral("ea$")});
        // '%' is searched for as a plain character; as a wildcard it would list both goods.
        QCOMPARE(run(pda, ctx, QStringLiteral("OUTPS0007|5^%|goodsname$")),
                 QStringList{QStringLiteral("OUTS0007|goodsname^NO$")});
        // without its kind the search names nothing to look up
        QCOMPARE(run(pda, ctx, QStringLiteral("OUTPS0007|5^깡$")),
                 QStringList{QStringLiteral("OUTS0007^NO$")});
    }

    void goodsUpdate_data()
    {
        QTest::addColumn<QString>("barcodes"); // fields 7, 8 (9 = 6) and 10
        QTest::addColumn<QString>("reply");
        // The digit after NO tells the device which barcode is taken: 1 the piece, 2 the inner
        // pack, 3 the case.
        QTest::newRow("piece barcode of another goods") << "9001|x|6|x"
                                                        << "OUTS0010^NO|1$";
        // Barcodes are compared across the kinds: 9001 is sent for the inner pack but belongs to
        // goods 90 as its piece barcode.
        QTest::newRow("inner pack = another's piece barcode") << "x|9001|6|x"
                                                              << "OUTS0010^NO|2$";
        QTest::newRow("case = another's case barcode") << "x|x|6|9003"
                                                       << "OUTS0010^NO|3$";
        // All three barcodes clash with goods 90 here, and the reply names only the piece, which
        // is checked first.
        QTest::newRow("first conflict wins") << "9002|9001|6|9003"
                                             << "OUTS0010^NO|1$";
        // The goods being changed must be left out of the comparison, or no record could be saved
        // again with its barcodes unchanged.
        QTest::newRow("own barcodes are no conflict") << "7001|7002|6|7003"
                                                      << "OUTS0010^OK|70$";
    }
    // Each row runs against the same two goods, with goods 70 being changed and goods 90 holding
    // the barcodes to clash with. The stored record is compared as well as the reply, so a refusal
    // that had already written part of the change would show.
    void goodsUpdate()
    {
        QFETCH(QString, barcodes);
        QFETCH(QString, reply);
        TestDatabase t;
        Database& db = t.db();
        addGoods(db, {.srl = 70,
                      .ea = QStringLiteral("7001"),
                      .ball = QStringLiteral("7002"),
                      .box = QStringLiteral("7003"),
                      .stock = 5});
        addGoods(db, {.srl = 90,
                      .ea = QStringLiteral("9001"),
                      .ball = QStringLiteral("9002"),
                      .box = QStringLiteral("9003")});
        PdaProtocol pda;
        FakeContext ctx(db);
        // The part is read by position: goods number, an unused x, size, unit, purchase price,
        // standard price, stock, then the barcodes with their counts, then rack column and row.
        // The purchase price comes before the standard price, so 800 and 1000 must not be swapped.
        QCOMPARE(run(pda, ctx,
                     QStringLiteral("OUTPS0010|5^70|x|500ml|병|800|1000|33|") + barcodes +
                         QStringLiteral("|24|2|x$")),
                 QStringList{reply});
        const QString stored =
            value(db, QStringLiteral(R"(SELECT standard_size || '|' || unit || '|' || purchase_price || '|'
            || standard_price || '|' || system_stock || '|' || ea_barcode || '|' || ball_barcode || '|' || ball_in_ea || '|'
            || box_barcode || '|' || box_in_ea || '|' || rack_col || '|' || rack_row FROM "goods" WHERE goods_srl = 70)"));
        // On success the rack row sent as x is stored as 0. On a refusal size, unit, prices,
        // stock, barcodes and rack must all still be as addGoods left them.
        if (reply.contains(u"OK"))
            QCOMPARE(stored, QStringLiteral("500ml|병|800|1000|33|7001|7002|6|7003|24|2|0"));
        else
            QCOMPARE(stored, QStringLiteral("120g|개|0|0|5|7001|7002|0|7003|0||"));
    }

    // Separates two refusals: NO|0 when the goods number is 0 or not registered, NO|E when the
    // request itself cannot be used. The number checks go to the edge of the range: 2147483648 is
    // one more than a signed 32-bit number holds, and 4294967296 is 2^32, which would turn into a
    // harmless-looking 0 if it were cut to 32 bits.
    void goodsUpdateRefusals()
    {
        TestDatabase t;
        Database& db = t.db();
        addGoods(db, {.srl = 70, .ea = QStringLiteral("7001"), .stock = 5});
        PdaProtocol pda;
        FakeContext ctx(db);
        QCOMPARE(run(pda, ctx, QStringLiteral("OUTPS0010|5^0|x|a|b|1|1|1|x|x|0|x|0|0|0$")),
                 QStringList{QStringLiteral("OUTS0010^NO|0$")});
        QCOMPARE(run(pda, ctx, QStringLiteral("OUTPS0010|5^71|x|a|b|1|1|1|x|x|0|x|0|0|0$")),
                 QStringList{QStringLiteral("OUTS0010^NO|0$")});
        // a count or price beyond 32 bits changes nothing
        for (const char* fields : {"1|1|99999999999|x|x|0|x|0|0|0", "1|2147483648|1|x|x|0|x|0|0|0",
                                   "1|1|1|x|x|0|x|99999999999|0|0", "1|1|1|x|x|0|x|0|0|4294967296"})
            QCOMPARE(
                run(pda, ctx, QStringLiteral("OUTPS0010|5^70|x|a|b|") + QString::fromLatin1(fields) + u'$'),
                QStringList{QStringLiteral("OUTS0010^NO|E$")});
        // a request that lost fields on the way does not blank the record
        QCOMPARE(run(pda, ctx, QStringLiteral("OUTPS0010|5^70|x|a|b|1|1$")),
                 QStringList{QStringLiteral("OUTS0010^NO|E$")});
        // Stock 5 and barcode 7001 are joined without a separator, hence 57001: none of the
        // refused requests touched either.
        QCOMPARE(value(db, QStringLiteral(
                               R"(SELECT system_stock || ea_barcode FROM "goods" WHERE goods_srl = 70)")),
                 QStringLiteral("57001"));
        // "x" blanks the texts and zeroes the rack; the piece barcode is written as sent
        QCOMPARE(run(pda, ctx, QStringLiteral("OUTPS0010|5^70|x|x|x|x|x|x|x|x|x|x|x|x|x$")),
                 QStringList{QStringLiteral("OUTS0010^OK|70$")});
        // The stock is cleared too: it was 5, and the x sent for it is stored as 0.
        QCOMPARE(
            value(
                db,
                QStringLiteral(
                    R"(SELECT standard_size || '|' || unit || '|' || system_stock || '|' || ea_barcode || '|'
            || ball_barcode || '|' || rack_col || '|' || rack_row FROM "goods" WHERE goods_srl = 70)")),
            QStringLiteral("||0|x||0|0"));
    }

    // Follows one request into every table it fills: the order in sale_master_tmp, its lines in
    // sale_detail_tmp and a row in sale_statement_tmp. The three body parts name two goods, so two
    // lines are expected.
    void firstOrderOfTheDay()
    {
        TestDatabase t;
        Database& db = t.db();
        db.pinClock(kMorning);
        orderFixture(db);
        PdaProtocol pda;
        FakeContext ctx(db);
        // the same goods twice: one line, summed; both line discounts off the order
        const QString request =
            QStringLiteral("OUTPS0005|5|7|0|홍길동") + line(1, QStringLiteral("신라면"), 10, 100, 1) +
            line(2, QStringLiteral("짜파게티"), 3, 0, 2) + line(1, QStringLiteral("신라면"), 5, 50, 3) + u'$';
        QCOMPARE(run(pda, ctx, request), QStringList{QStringLiteral("OUTS0005|7^OK$")});
        // A new order is announced with Add2 and its date and number; a later request that joins
        // it gives ReLoad2 instead.
        QCOMPARE(ctx.boardCalls.calls, QStringList{QStringLiteral("Add2 20240305 1")});
        // The price is 15 x 905 + 3 x 2005 = 19590, less the line discounts 100 + 50, which gives
        // 19440. The discounts stay on the lines, so the order's own discount_price is 0. The name
        // is the first goods plus the number of other lines, and the goods sent twice counts once.
        QCOMPARE(
            value(
                db,
                QStringLiteral(
                    R"(SELECT regdate || '|' || regtime || '|' || sale_no || '|' || sale_name || '|' || member_srl
            || '|' || sale_price || '|' || discount_price || '|' || delivery_state || '|' || sale_type || '|' || order_type || '|'
            || discount_check || '|' || factory_type || '|' || order_mansrl || '|' || order_manname FROM "sale_master_tmp")")),
            QStringLiteral("20240305|083015|1|신라면 외 1건|7|19440|0|1|0|3|Y|N|5|홍길동"));
        QCOMPARE(value(db, QStringLiteral(R"(SELECT regdate || '|' || sale_no FROM "sale_statement_tmp")")),
                 QStringLiteral("20240305|1"));
        QSqlQuery q = db.select(
            QStringLiteral(R"(SELECT goods_srl, regtime, ea_barcode, ball_in_ea, box_in_ea, order_quantity,
            delivery_quantity, order_price, delivery_price, delivery_state, detail_no, sale_type, officeman_srl, man_name,
            discount_price FROM "sale_detail_tmp" ORDER BY goods_srl)"));
        QStringList lines;
        while (q.next()) {
            QStringList f;
            // The bound is the number of columns selected above, so a column added there has to be
            // counted here and appended to the expected rows.
            for (int i = 0; i < 15; ++i)
                f << q.value(i).toString();
            lines << f.join(u'|');
        }
        // each line keeps the discounts given on it
        QCOMPARE(lines, QStringList({QStringLiteral("1|083015|8801|6|24|15|15|905|905|0|3|0|5|홍길동|150"),
                                     QStringLiteral("2|083015|8802|6|24|3|3|2005|2005|0|2|0|5|홍길동|0")}));
    }

    // An order that is still open takes in a later request of the same partner and kind, even when
    // other staff send it. The test watches which values then follow the new request and which
    // keep those of the first.
    void secondRequestJoinsTheOpenOrder()
    {
        TestDatabase t;
        Database& db = t.db();
        db.pinClock(kMorning);
        orderFixture(db);
        PdaProtocol pda;
        FakeContext ctx(db);
        // Same goods, amounts and discounts as in firstOrderOfTheDay, with the pieces already
        // summed, so the order starts at the same 19440.
        run(pda, ctx,
            QStringLiteral("OUTPS0005|5|7|0|홍길동") + line(1, QStringLiteral("신라면"), 15, 150, 1) +
                line(2, QStringLiteral("짜파게티"), 3, 0, 2) + u'$');
        QCOMPARE(value(db, QStringLiteral(R"(SELECT sale_price FROM "sale_master_tmp")")),
                 QStringLiteral("19440"));
        // a price change between the requests: the line takes the new price
        setPrices(db, 2, levelPrices(2100));
        // Ten minutes later it is 08:40:15, so a regtime that was wrongly renewed would show up as
        // 084015.
        db.pinClock(kMorning.addSecs(600));
        QCOMPARE(run(pda, ctx,
                     QStringLiteral("OUTPS0005|6|7|0|김철수") + line(2, QStringLiteral("짜파게티"), 2, 0, 1) +
                         line(3, QStringLiteral("너구리"), 1, 5, 2) + u'$'),
                 QStringList{QStringLiteral("OUTS0005|7^OK$")});
        QCOMPARE(ctx.boardCalls.calls,
                 QStringList({QStringLiteral("Add2 20240305 1"), QStringLiteral("ReLoad2 20240305 1")}));
        QCOMPARE(count(db, QStringLiteral("sale_master_tmp")), QStringLiteral("1"));
        // 19440 + (2105 * 5 - 3 * 2005) + (3005 - 5)
        QCOMPARE(
            value(
                db,
                QStringLiteral(
                    R"(SELECT sale_price || '|' || sale_name || '|' || regtime || '|' || order_mansrl FROM "sale_master_tmp")")),
            QStringLiteral("26950|짜파게티 외 2건|083015|6"));
        // Pieces are added up, 3 + 2 = 5, but there is one price per line: the three pieces
        // ordered earlier move to 2105 as well. That is why the order's price grows by 10525 -
        // 6015 = 4510 for this line and not by 2 x 2105.
        QCOMPARE(
            value(
                db,
                QStringLiteral(
                    R"(SELECT order_quantity || '|' || delivery_quantity || '|' || order_price || '|' || man_name
            FROM "sale_detail_tmp" WHERE goods_srl = 2)")),
            QStringLiteral("5|5|2105|김철수"));
        // A line added later takes the time of the order it joins, not the time of its own
        // request.
        QCOMPARE(value(db, QStringLiteral(R"(SELECT regtime FROM "sale_detail_tmp" WHERE goods_srl = 3)")),
                 QStringLiteral("083015"));
        // the joining request's lines keep their own discounts, the earlier ones theirs
        QStringList discounts;
        for (int goods : {1, 2, 3})
            discounts << db.QueryValue(QStringLiteral(R"(SELECT discount_price FROM "sale_detail_tmp"
                                                         WHERE goods_srl = :vgoods)"),
                                       {{"vgoods", goods}});
        // The values stand in the order of goods 1, 2 and 3: 150 from the first request, 0, and
        // the 5 sent with the joining one.
        QCOMPARE(discounts, (QStringList{"150", "0", "5"}));
        QCOMPARE(value(db, QStringLiteral(R"(SELECT sale_no FROM "sale_statement_tmp")")),
                 QStringLiteral("1"));

        // a header alone adds nothing and keeps the order's name
        QCOMPARE(run(pda, ctx, QStringLiteral("OUTPS0005|6|7|0|김철수$")),
                 QStringList{QStringLiteral("OUTS0005|7^OK$")});
        // The order is named after the first goods of the latest request that had lines, plus the
        // two other lines. A request without lines has no goods to take a name from, so the old
        // name must stay.
        QCOMPARE(value(db, QStringLiteral(R"(SELECT sale_price || '|' || sale_name FROM "sale_master_tmp")")),
                 QStringLiteral("26950|짜파게티 외 2건"));
    }

    // The fourth header field tells a sale (0) from a return (1). The four requests alternate
    // between the two, so each later one has to find the open order of its own kind and not just
    // the partner's latest.
    void returnsAndSalesStayApart()
    {
        TestDatabase t;
        Database& db = t.db();
        db.pinClock(kMorning);
        orderFixture(db);
        PdaProtocol pda;
        FakeContext ctx(db);
        run(pda, ctx,
            QStringLiteral("OUTPS0005|5|7|0|홍길동") + line(2, QStringLiteral("짜파게티"), 1, 0, 1) + u'$');
        QCOMPARE(run(pda, ctx,
                     QStringLiteral("OUTPS0005|5|7|1|홍길동") + line(2, QStringLiteral("짜파게티"), 4, 0, 1) +
                         u'$'),
                 QStringList{QStringLiteral("OUTS0005|7^OK$")});
        run(pda, ctx,
            QStringLiteral("OUTPS0005|5|7|0|홍길동") + line(2, QStringLiteral("짜파게티"), 2, 0, 1) + u'$');
        run(pda, ctx,
            QStringLiteral("OUTPS0005|5|7|1|홍길동") + line(2, QStringLiteral("짜파게티"), 1, 0, 1) + u'$');
        QSqlQuery q = db.select(
            QStringLiteral(R"(SELECT m.sale_no, m.sale_type, d.sale_type, d.order_quantity, m.sale_price
            FROM "sale_master_tmp" m JOIN "sale_detail_tmp" d ON d.regdate = m.regdate AND d.sale_no = m.sale_no ORDER BY m.sale_no)"));
        QStringList rows;
        while (q.next())
            rows << QStringLiteral("%1 %2 %3 %4 %5")
                        .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                             q.value(3).toString(), q.value(4).toString());
        // Sale: 1 + 2 = 3 pieces, 3 x 2005 = 6015. Return: 4 + 1 = 5 pieces, 10025. A return is
        // stored with positive pieces and price; only sale_type sets it apart.
        QCOMPARE(rows, QStringList({QStringLiteral("1 0 0 3 6015"), QStringLiteral("2 1 1 5 10025")}));
        QCOMPARE(ctx.boardCalls.calls,
                 QStringList({QStringLiteral("Add2 20240305 1"), QStringLiteral("Add2 20240305 2"),
                              QStringLiteral("ReLoad2 20240305 1"), QStringLiteral("ReLoad2 20240305 2")}));
    }

    void headerOnlyAndUnknownPartner()
    {
        TestDatabase t;
        Database& db = t.db();
        db.pinClock(kMorning);
        orderFixture(db);
        PdaProtocol pda;
        FakeContext ctx(db);
        // With no order open yet, a header alone still creates one, with number 1, an empty name
        // and price 0.
        QCOMPARE(run(pda, ctx, QStringLiteral("OUTPS0005|5|7|0|홍길동$")),
                 QStringList{QStringLiteral("OUTS0005|7^OK$")});
        QCOMPARE(
            value(db,
                  QStringLiteral(
                      R"(SELECT sale_no || '|' || sale_name || '|' || sale_price FROM "sale_master_tmp")")),
            QStringLiteral("1||0"));
        // a partner that is not registered: tenth price, no discount, no flags
        QCOMPARE(run(pda, ctx,
                     QStringLiteral("OUTPS0005|5|99|0|홍길동") + line(1, QStringLiteral("신라면"), 2, 0, 1) +
                         u'$'),
                 QStringList{QStringLiteral("OUTS0005|99^OK$")});
        // levelPrices(1000) gives 1010 as the tenth price, and 2 x 1010 = 2020. The number is 2
        // because orders are counted through the day over all partners.
        QCOMPARE(value(db, QStringLiteral(
                               R"(SELECT sale_no || '|' || sale_price || '|' || discount_check || factory_type
            FROM "sale_master_tmp" WHERE member_srl = 99)")),
                 QStringLiteral("2|2020|"));
    }

    // Each row is a request that has to be refused as a whole. Several begin with a line that
    // could be stored on its own, so they pass only if what was already written is taken back.
    void failedOrderStoresNothing_data()
    {
        QTest::addColumn<QString>("request");
        QTest::newRow("goods number of the third line")
            << QStringLiteral("OUTPS0005|5|7|0|홍길동") + line(1, QStringLiteral("a"), 1, 0, 1) +
                   line(2, QStringLiteral("b"), 1, 0, 2) + QStringLiteral("^abc|c|x|x|x|1|0|0|x|0|3$");
        // The row for goods 3 that the test inserts beforehand already has the key this line
        // needs, so the insert fails in the database after goods 2 went in.
        QTest::newRow("line stored before without its order")
            << QStringLiteral("OUTPS0005|5|7|0|홍길동") + line(2, QStringLiteral("b"), 1, 0, 1) +
                   line(3, QStringLiteral("c"), 1, 0, 2) + u'$';
        // Either discount alone fits into a signed 64-bit number, but their sum of 18 x 10^18 is
        // beyond its limit of about 9.22 x 10^18 and must not wrap round to a small or negative
        // value.
        QTest::newRow("line discounts out of range")
            << QStringLiteral("OUTPS0005|5|7|0|홍길동^2|b|x|x|x|1|0|0|x|9000000000000000000|1^2|b|x|x|x|1|0|"
                              "0|x|9000000000000000000|2$");
        // A discount comes off its own line only: 2 × 2,005 takes at most 4,010 off.
        QTest::newRow("line discount above the line's amount")
            << QStringLiteral("OUTPS0005|5|7|0|홍길동") + line(2, QStringLiteral("b"), 2, 4011, 1) + u'$';
        // A negative discount would raise the price of the order.
        QTest::newRow("negative line discount")
            << QStringLiteral("OUTPS0005|5|7|0|홍길동") + line(2, QStringLiteral("b"), 2, -1, 1) + u'$';
        // Missing fields are no empty values: the line would be stored with quantity 0.
        QTest::newRow("line of five fields") << QStringLiteral("OUTPS0005|5|7|0|홍길동") +
                                                    line(2, QStringLiteral("b"), 1, 0, 1) +
                                                    QStringLiteral("^1|a|x|x|x$");
        // Without the name the header ends after the sale type, and a missing field is refused
        // like one missing in a line.
        QTest::newRow("header without the staff name")
            << QStringLiteral("OUTPS0005|5|7|0") + line(2, QStringLiteral("b"), 1, 0, 1) + u'$';
        // Nothing below zero: a new line, a return's line, a line lowered within the request
        // below its own discount.
        QTest::newRow("negative new line")
            << QStringLiteral("OUTPS0005|2|7|0|김영수^2|x|x|x|x|-50|0|0|x|0|1$");
        QTest::newRow("negative line of a return")
            << QStringLiteral("OUTPS0005|5|7|1|홍길동") + line(2, QStringLiteral("b"), -1, 0, 1) + u'$';
        // The first part is valid by itself, as 5 x 2005 = 10025 equals its discount. The second
        // lowers the same line to 2 pieces worth 4010, less than the discount it still carries.
        QTest::newRow("lowered below the same line's discount")
            << QStringLiteral("OUTPS0005|5|7|0|홍길동") + line(2, QStringLiteral("b"), 5, 10025, 1) +
                   line(2, QStringLiteral("b"), -3, 0, 2) + u'$';
        // texts stored with the line go out to devices again
        QTest::newRow("control character in a goods name")
            << QStringLiteral("OUTPS0005|5|7|0|홍길동^2|새우\t깡|x|x|x|1|0|0|x|0|1$");
        QTest::newRow("line number beyond 32 bits")
            << QStringLiteral("OUTPS0005|5|7|0|홍길동^2|b|x|x|x|1|0|0|x|0|99999999999$");
        QTest::newRow("quantity out of range") << QStringLiteral("OUTPS0005|5|7|0|홍길동") +
                                                      line(2, QStringLiteral("b"), 1, 0, 1) +
                                                      QStringLiteral("^3|c|x|x|x|99999999999|0|0|x|0|2$");
    }
    // One check serves every row: the reply is NO with the partner number, and the tables look as
    // they did before the request.
    void failedOrderStoresNothing()
    {
        QFETCH(QString, request);
        TestDatabase t;
        Database& db = t.db();
        db.pinClock(kMorning);
        orderFixture(db);
        // a stray line of order 1 makes the insert of goods 3 fail
        db.ExecCommand(QStringLiteral(
            R"(INSERT INTO "sale_detail_tmp" (regdate, sale_no, goods_srl) VALUES ('20240305', 1, 3))"));
        PdaProtocol pda;
        FakeContext ctx(db);
        QCOMPARE(run(pda, ctx, request), QStringList{QStringLiteral("OUTS0005|7^NO$")});
        // The board must not hear of an order that was not stored, or it would show one that does
        // not exist.
        QVERIFY(ctx.boardCalls.calls.isEmpty());
        QVERIFY(!db.inTransaction());
        QCOMPARE(count(db, QStringLiteral("sale_master_tmp")), QStringLiteral("0"));
        // The one row left is the stray line inserted above.
        QCOMPARE(count(db, QStringLiteral("sale_detail_tmp")), QStringLiteral("1"));
        QCOMPARE(count(db, QStringLiteral("sale_statement_tmp")), QStringLiteral("0"));
    }

    // Negative quantities are allowed as corrections as long as the line, and the order with its
    // discounts, stay at zero or above. After a refusal the state is read again to show that
    // nothing moved.
    void linesLoweredNeverBelowZero()
    {
        TestDatabase t;
        Database& db = t.db();
        db.pinClock(kMorning);
        orderFixture(db);
        PdaProtocol pda;
        FakeContext ctx(db);
        const QString head = QStringLiteral("OUTPS0005|5|7|0|홍길동");
        const QString ok = QStringLiteral("OUTS0005|7^OK$"), no = QStringLiteral("OUTS0005|7^NO$");
        // Gives the order's price, the first line by goods number with its ordered and delivered
        // pieces, and after a blank the pieces of goods 3. "4010:2=2/2 1" means price 4010, goods
        // 2 with 2 pieces in both columns, goods 3 with 1. COALESCE gives 0 while goods 3 has no
        // line.
        auto state = [&db]() -> QString {
            return value(db, QStringLiteral(
                                 R"(SELECT m.sale_price || ':' || d.goods_srl || '=' || d.order_quantity
                || '/' || d.delivery_quantity FROM "sale_master_tmp" m JOIN "sale_detail_tmp" d
                ON d.regdate = m.regdate AND d.sale_no = m.sale_no ORDER BY d.goods_srl)")) +
                   u' ' +
                   value(db, QStringLiteral(R"(SELECT COALESCE(MAX(order_quantity), 0) FROM "sale_detail_tmp"
                WHERE goods_srl = 3)"));
        };
        QCOMPARE(run(pda, ctx, head + line(2, QStringLiteral("b"), 5, 0, 1) + u'$'), QStringList{ok});
        // staff correct an entry: 5 pieces become 2 (2 x 2,005)
        QCOMPARE(run(pda, ctx, head + line(2, QStringLiteral("b"), -3, 0, 1) + u'$'), QStringList{ok});
        QCOMPARE(state(), QStringLiteral("4010:2=2/2 0"));
        // below zero: the line, a new line, and the order with a discount it already holds
        QCOMPARE(run(pda, ctx, head + line(2, QStringLiteral("b"), -3, 0, 1) + u'$'), QStringList{no});
        QCOMPARE(run(pda, ctx, head + line(3, QStringLiteral("c"), -1, 0, 2) + u'$'), QStringList{no});
        QCOMPARE(state(), QStringLiteral("4010:2=2/2 0"));
        // The discount equals the line's whole amount, 3005, which is still allowed. The line adds
        // nothing to the price, so the order stays at 4010.
        QCOMPARE(run(pda, ctx, head + line(3, QStringLiteral("c"), 1, 3005, 2) + u'$'), QStringList{ok});
        // Neither line would fall below zero pieces, but goods 3 keeps its discount of 3005 with
        // nothing left to take it from. The whole request is refused, including the change to
        // goods 2 that would be fine alone.
        QCOMPARE(run(pda, ctx,
                     head + line(2, QStringLiteral("b"), -2, 0, 1) + line(3, QStringLiteral("c"), -1, 0, 2) +
                         u'$'),
                 QStringList{no});
        QCOMPARE(state(), QStringLiteral("4010:2=2/2 1"));
        // down to nothing is still an order line
        QCOMPARE(run(pda, ctx, head + line(2, QStringLiteral("b"), -2, 0, 1) + u'$'), QStringList{ok});
        // Goods 2 is at zero pieces and goods 3 brings 3005 less its discount of 3005, so the
        // price is 0.
        QCOMPARE(state(), QStringLiteral("0:2=0/0 1"));
        // Four requests were answered OK, and the refused ones made no board call.
        QCOMPARE(ctx.boardCalls.calls.size(), 4);
    }

    // Two PDAs take pieces off the same line at once: the line ends at nothing, never below,
    // and the order's price follows the pieces that were taken.
    void twoPdasLowerTheSameLine()
    {
        TestDatabase t;
        Database& db = t.db();
        orderFixture(db);
        PdaProtocol pda;
        FakeContext ctx(db);
        constexpr int kPieces = 10;
        QCOMPARE(run(pda, ctx,
                     QStringLiteral("OUTPS0005|5|7|0|홍길동") + line(2, QStringLiteral("b"), kPieces, 0, 1) +
                         u'$'),
                 QStringList{QStringLiteral("OUTS0005|7^OK$")});
        // Both threads write these two, so they are atomic; they are read only after the joins
        // below.
        std::atomic<int> ok{0};
        std::atomic<bool> failure{false};
        auto worker = [&] {
            try {
                // A Qt SQL connection may only be used in the thread that opened it, so each
                // worker opens its own and has its own protocol and context.
                auto conn = t.secondConnection();
                PdaProtocol own;
                FakeContext c(*conn);
                // Each worker tries to take all ten pieces, 20 requests for 10 pieces, so at least
                // half of them must be refused.
                for (int i = 0; i < kPieces; ++i)
                    if (run(own, c,
                            QStringLiteral("OUTPS0005|5|7|0|홍길동") +
                                line(2, QStringLiteral("b"), -1, 0, 1) + u'$') ==
                        QStringList{QStringLiteral("OUTS0005|7^OK$")})
                        ++ok;
            } catch (const std::exception& e) {
                // An exception leaving a thread function would end the whole program, so it is
                // kept as a flag and checked after the joins.
                qWarning("worker failed: %s", e.what());
                failure = true;
            }
        };
        std::thread a(worker), b(worker);
        a.join();
        b.join();
        QVERIFY(!failure);
        // SQLite may turn a request away while the other writes; PostgreSQL queues it.
        if (usingPostgres())
            QCOMPARE(ok.load(), kPieces);
        // A negative rest would mean that more pieces were handed out than the line had.
        const int left = kPieces - ok.load();
        QVERIFY(left >= 0);
        // Pieces and price must agree with the requests that were answered OK: after 7 of them,
        // for example, 3 are left and the row reads "3|3|6015". A lost update, or a price written
        // from an old reading, would break one of the three numbers.
        QCOMPARE(value(db, QStringLiteral(
                               R"(SELECT d.order_quantity || '|' || d.delivery_quantity || '|' || m.sale_price
            FROM "sale_master_tmp" m JOIN "sale_detail_tmp" d ON d.regdate = m.regdate AND d.sale_no = m.sale_no)")),
                 QStringLiteral("%1|%1|%2").arg(left).arg(left * 2005));
    }

    // Covers the check of goods leaving the store: 0006 returns the lines of a delivered order
    // that are still unchecked, and 0012 marks lines as checked. The two work on the same
    // check_state, so marking the last line changes what 0006 answers.
    void outboundCheck()
    {
        TestDatabase t;
        Database& db = t.db();
        addPartner(db, {.srl = 7,
                        .company = QStringLiteral("가나상회"),
                        .tel = QStringLiteral("0311234567"),
                        .level = 75,
                        .totalTab = 52000});
        // Only goods 1 is registered. Its line gets the inner pack and case barcodes from here,
        // while goods 2 and 4 have none to look up and show x for both.
        addGoods(db, {.srl = 1, .ball = QStringLiteral("8802"), .box = QStringLiteral("8803")});
        // Only state 3 counts as delivered. For partner 7 that leaves 20240301 no. 4, 20240302 no.
        // 2 and 20240302 no. 1, and the latest by date and then number is 20240302 no. 2. The
        // order of 20240303 is newer but has state 1.
        db.ExecCommand(
            QStringLiteral(R"(INSERT INTO "sale_master" (regdate, sale_no, member_srl, delivery_state)
            VALUES ('20240301', 4, 7, 3), ('20240302', 2, 7, 3), ('20240302', 1, 7, 3), ('20240303', 1, 7, 1), ('20240302', 3, 8, 3))"));
        // The detail numbers run against the goods numbers, so the reply has to list goods 2, 1
        // and 4. Goods 3 starts with check_state 2, already checked, and must be left out.
        for (auto [goods, detailNo, checked] :
             std::initializer_list<std::tuple<int, int, int>>{{1, 2, 0}, {2, 1, 0}, {3, 1, 2}, {4, 3, 0}})
            db.ExecCommand(
                QStringLiteral(
                    R"(INSERT INTO "sale_detail" (regdate, sale_no, goods_srl, goods_name, delivery_quantity,
                box_in_ea, ball_in_ea, delivery_price, ea_barcode, detail_no, check_state)
                VALUES ('20240302', 2, :vgoods, 'g', 10, 24, 6, 500, :vea, :vdetail, :vchecked))"),
                {{"vgoods", goods},
                 {"vea", QStringLiteral("880%1").arg(goods)},
                 {"vdetail", detailNo},
                 {"vchecked", checked}});
        PdaProtocol pda;
        FakeContext ctx(db);
        const QString expected =
            QStringLiteral("OUTS0006|7|가나상회|0311234567|52000|75^2|g|10|24|6|500|8802|x|x"
                           "^1|g|10|24|6|500|8801|8802|8803^4|g|10|24|6|500|8804|x|x$");
        // the latest delivered order of the partner, and the same by its order code
        QCOMPARE(run(pda, ctx, QStringLiteral("OUTPS0006|5^7|member$")), QStringList{expected});
        // An order code is the date followed by the order number in five digits: 20240302 and
        // 00002.
        QCOMPARE(run(pda, ctx, QStringLiteral("OUTPS0006|5^2024030200002|saleno$")), QStringList{expected});
        const QString notFound = QStringLiteral("OUTS0006|NO|0|0|0|0^NO$");
        QCOMPARE(run(pda, ctx, QStringLiteral("OUTPS0006|5^2024030300001|saleno$")),
                 QStringList{notFound}); // not delivered
        QCOMPARE(run(pda, ctx, QStringLiteral("OUTPS0006|5^2024030200003|saleno$")),
                 QStringList{notFound}); // partner 8 unknown
        QCOMPARE(run(pda, ctx, QStringLiteral("OUTPS0006|5^9|member$")), QStringList{notFound});
        // parts that lack fields: nothing is looked up or marked
        QCOMPARE(run(pda, ctx, QStringLiteral("OUTPS0006|5^7$")),
                 QStringList{QStringLiteral("OUTS0006^NO$")});
        QCOMPARE(run(pda, ctx, QStringLiteral("OUTPS0012|5|2024030200002^1^2$")),
                 QStringList{QStringLiteral("OUTS0012^NO$")});
        // Still just goods 3, which was checked from the start: the refused request marked
        // nothing.
        QCOMPARE(value(db, QStringLiteral(R"(SELECT COUNT(*) FROM "sale_detail" WHERE check_state = 2)")),
                 QStringLiteral("1"));

        // three body parts: three replies, three lines checked
        QCOMPARE(run(pda, ctx, QStringLiteral("OUTPS0012|5|2024030200002|77^1^2^4$")),
                 QStringList({QStringLiteral("OUTS0012|77^1$"), QStringLiteral("OUTS0012|77^2$"),
                              QStringLiteral("OUTS0012|77^4$")}));
        // The parts hold goods numbers, so 1, 2 and 4 join goods 3. The 77 in the header is only
        // passed back in each reply.
        QCOMPARE(value(db, QStringLiteral(R"(SELECT COUNT(*) FROM "sale_detail" WHERE check_state = 2)")),
                 QStringLiteral("4"));
        // Once no unchecked line is left, the partner's header is still sent, with OK in place of
        // the lines. That differs from an order that was not found, whose header holds NO and
        // zeros.
        QCOMPARE(run(pda, ctx, QStringLiteral("OUTPS0006|5^2024030200002|saleno$")),
                 QStringList{QStringLiteral("OUTS0006|7|가나상회|0311234567|52000|75^OK$")});
        QCOMPARE(run(pda, ctx, QStringLiteral("OUTPS0012|5|2024030200002|77^abc$")),
                 QStringList{QStringLiteral("OUTS0012^NO$")});
    }

    // failureReply works from the request alone, with neither context nor database, so it can
    // still answer when those are what failed. The form depends on the code: 0005 repeats the
    // partner number without its blanks, 0010 adds the E that goodsUpdateRefusals expects, and
    // 0007 gets a plain NO.
    void failureReplies()
    {
        PdaProtocol pda;
        QCOMPARE(pda.failureReply(wireRequest(QStringLiteral("OUTPS0005|5| 12 |0|a^1$"))),
                 QStringLiteral("OUTS0005|12^NO$"));
        QCOMPARE(pda.failureReply(wireRequest(QStringLiteral("OUTPS0010|5^1$"))),
                 QStringLiteral("OUTS0010^NO|E$"));
        QCOMPARE(pda.failureReply(wireRequest(QStringLiteral("OUTPS0007|5^1$"))),
                 QStringLiteral("OUTS0007^NO$"));
    }
};

// The guiless main creates only a QCoreApplication, so the tests run without a display. The class
// with Q_OBJECT is declared in a .cpp, which is why its moc output has to be included after it.
QTEST_GUILESS_MAIN(TestPdaProtocol)
#include "test_pda_protocol.moc"
