/*
 * Checks that CSV files are imported completely or not at all, and that the rows end up as the
 * other programs expect them. The slots make a TestDatabase, mostly fill it from the example
 * files, pass bytes to importCsv and compare the returned counts and problems with what the tables
 * hold. The example files build on each other, so their order is fixed, and the standard levels
 * come before them. For bad files a hash over the tables shows that nothing stayed. The last two
 * slots use the progress callback, one to watch the stages, the other to let further connections
 * work in the middle of an import.
 */
#include "admin/admin_tasks.h"
#include "admin/csv_import.h"
#include "core/password.h"
#include "core/staff_password.h"
#include "core/station.h"
#include "orders/order_save.h"
#include "support/order_fixtures.h"
#include "support/scripted_dialogs.h"
#include "support/test_db.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSqlRecord>
#include <QTest>
#include <QThread>
#include <atomic>
#include <thread>

using namespace velmora;
using velmora::test::TestDatabase;

namespace {

// Ends the whole program when a file is missing. QVERIFY would not work here, because on failure
// it returns without a value.
QByteArray example(const char* name)
{
    QFile f(qEnvironmentVariable("VELMORA_SOURCE_DIR") + QStringLiteral("/docs/examples/") +
            QString::fromLatin1(name) + QStringLiteral(".csv"));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("example file %s is missing", name);
    return f.readAll();
}

// The first column of the first row. No row and NULL both give an empty string, so a check for
// "empty" needs another one that proves the row exists.
QString value(Database& db, const QString& sql)
{
    QSqlQuery q = db.select(sql);
    return q.next() ? q.value(0).toString() : QString();
}

// All columns of the first row as text, in the order of the SELECT. Without a row the list is
// empty and fails against the expected values.
QStringList row(Database& db, const QString& sql)
{
    QSqlQuery q = db.select(sql);
    QStringList out;
    if (q.next())
        for (int c = 0; c < q.record().count(); ++c)
            out << q.value(c).toString();
    return out;
}

// Every row of the tables an import may touch: equal before and after means nothing stayed.
QByteArray contents(Database& db)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const char* table : {"menu", "menu_item", "maker", "goods", "goods_price", "member", "officeman",
                              "buy_master", "buy_detail", "zipcode"}) {
        // Sorted by the first two columns, because without ORDER BY a database may return the same
        // rows in another order and the hash would change for no reason.
        QSqlQuery q =
            db.select(QStringLiteral(R"(SELECT * FROM "%1" ORDER BY 1, 2)").arg(QString::fromLatin1(table)));
        // The "|" after each cell keeps neighbours apart: "ab","c" gives "ab|c|" and "a","bc"
        // gives "a|bc|", which would be the same bytes without it.
        while (q.next())
            for (int c = 0; c < q.record().count(); ++c)
                h.addData(QByteArray(q.value(c).toString().toUtf8() + "|"));
    }
    return h.result();
}

// Import with the usual options: no updates, and the encoding found from the bytes.
ImportResult load(Database& db, ImportKind kind, const QByteArray& file, bool update = false,
                  CsvEncoding encoding = CsvEncoding::Detect)
{
    ImportOptions o;
    o.update = update;
    o.encoding = encoding;
    return importCsv(db, kind, file, o);
}

// One line per problem, such as "3: reason", for the message of a failed check.
QString problemText(const ImportResult& r)
{
    QStringList out;
    for (const ImportProblem& p : r.problems)
        out << QStringLiteral("%1: %2").arg(p.line).arg(p.reason);
    return out.join(u'\n');
}

// The example files in the order the README gives, into a database with its standard levels.
void importExamples(Database& db, bool all = true)
{
    createStandardLevels(db);
    // The order matters: subcategories name a category, goods name both and a maker, and purchases
    // name goods and partners. A file that comes too early would be refused for unknown numbers.
    const std::pair<ImportKind, const char*> files[] = {
        {ImportKind::Categories, "categories"}, {ImportKind::Subcategories, "subcategories"},
        {ImportKind::Makers, "makers"},         {ImportKind::Goods, "goods"},
        {ImportKind::Partners, "partners"},     {ImportKind::Staff, "staff"},
        {ImportKind::Purchases, "purchases"},   {ImportKind::Zipcode, "zipcode"}};
    for (const auto& [kind, name] : files) {
        // With all false the loop ends before the goods. Categories, subcategories and makers are
        // then there, and the slot can choose its goods numbers freely.
        if (!all && kind == ImportKind::Goods)
            break;
        const ImportResult r = load(db, kind, example(name));
        // The slots build on these rows, so going on without them would only give misleading
        // failures later.
        if (!r.stored)
            qFatal("%s did not import: %s", name, qPrintable(problemText(r)));
    }
}

} // namespace

class TestImport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Follows the example files through the database, one after the other, and picks rows that
    // show a conversion or a default.
    void examplesImportInOrder()
    {
        TestDatabase t;
        Database& db = t.db();
        // Fixes "now", which the import stores as the date and time of new rows: 20240315 here and
        // 103000 for the partners below.
        db.pinClock(QDateTime(QDate(2024, 3, 15), QTime(10, 30)));
        createStandardLevels(db);
        ImportResult r = load(db, ImportKind::Categories, example("categories"));
        QVERIFY2(r.stored, qPrintable(problemText(r)));
        QVERIFY(load(db, ImportKind::Subcategories, example("subcategories")).stored);
        QVERIFY(load(db, ImportKind::Makers, example("makers")).stored);

        r = load(db, ImportKind::Goods, example("goods")); // UTF-8 with byte-order mark, CRLF
        QVERIFY2(r.stored, qPrintable(problemText(r)));
        QCOMPARE(r.encoding, CsvEncoding::Utf8);
        // A goods file fills two tables, goods and then goods_price, with one price row for each
        // item.
        QCOMPARE(r.counts.size(), 2);
        QCOMPARE(r.counts[0].table, QStringLiteral("goods"));
        QCOMPARE(r.counts[0].added, qint64(4));
        QCOMPARE(r.counts[1].added, qint64(4));
        // The name contains a comma, so the cell is quoted in the file and must not be split
        // there.
        QCOMPARE(row(db, QStringLiteral(R"(SELECT goods_name, system_stock, box_in_ea, ball_barcode, regdate,
                 sale_stop, delivery_unit, delivery_ea FROM "goods" WHERE goods_srl = 3)")),
                 (QStringList{"새우칩, 대용량", "1200", "12", "28801019600012", "20240315", "Y", "ea", "1"}));
        // A quote inside a quoted cell is written twice in CSV and stored once.
        QCOMPARE(value(db, QStringLiteral(R"(SELECT goods_name FROM "goods" WHERE goods_srl = 4)")),
                 QStringLiteral("사이다 \"제로\""));
        // No level price given: all ten are the standard price (= purchase price), online the retail price.
        QCOMPARE(row(db, QStringLiteral(
                             R"(SELECT company_price1, company_price10, consumer_price8, consumer_price10
                 FROM "goods_price" WHERE goods_srl = 2)")),
                 (QStringList{"1150", "1150", "1500", "1500"}));
        // Here the file gives level prices, and they win over the standard price.
        QCOMPARE(row(db, QStringLiteral(R"(SELECT company_price1, company_price5, company_price10
                 FROM "goods_price" WHERE goods_srl = 1)")),
                 (QStringList{"800", "760", "710"}));

        r = load(db, ImportKind::Partners, example("partners")); // code page 949
        QVERIFY2(r.stored, qPrintable(problemText(r)));
        // Nothing tells the import the encoding. The syllable 똠 in the names is in code page 949
        // but not in the older KS X 1001 set, so a plain EUC-KR decoder would not be enough.
        QCOMPARE(r.encoding, CsvEncoding::Cp949);
        QCOMPARE(
            row(db, QStringLiteral(R"(SELECT user_company, user_name, user_type, user_level, factory_type,
                 allow_mailling, user_id_tmp, regdate, regtime, saturday_week FROM "member" WHERE member_srl = 2)")),
            (QStringList{"똠방각하 마트", "최똠", "2", "75", "Y", "N", "ddomsan", "20240315", "103000",
                         "1"}));
        QCOMPARE(value(db, QStringLiteral(R"(SELECT total_tab FROM "member" WHERE member_srl = 1)")),
                 QStringLiteral("150000"));
        // The file has the password in clear text; the table must hold only a hash, against which
        // the same password still checks.
        const QString hash =
            value(db, QStringLiteral(R"(SELECT user_password FROM "member" WHERE member_srl = 2)"));
        QVERIFY(isPasswordHash(hash));
        QVERIFY(checkPassword(hash, QStringLiteral("ddom-5678")).match);

        QVERIFY(load(db, ImportKind::Staff, example("staff")).stored);
        // Staff are looked up by password alone, so the import must store what this search needs,
        // not just a hash.
        const auto staff = FindStaffByPassword(db, QStringLiteral("deliver-77"));
        QVERIFY(staff);
        QCOMPARE(staff->name, QStringLiteral("이배송"));
        QCOMPARE(staff->srl, qint64(2));
        QVERIFY(!value(db, QStringLiteral(R"(SELECT man_password FROM "officeman" WHERE officeman_srl = 1)"))
                     .contains(QStringLiteral("boss")));

        r = load(db, ImportKind::Purchases, example("purchases"));
        QVERIFY2(r.stored, qPrintable(problemText(r)));
        QCOMPARE(r.counts[0].added, qint64(2));
        // Two purchases with three lines in all. The first has two lines: 232,000 + 132,000 =
        // 364,000, and its name is the first item followed by "외 1건" for the other one.
        QCOMPARE(r.counts[1].added, qint64(3));
        // 400 x 580 + 120 x 1,100
        QCOMPARE(
            row(db, QStringLiteral(R"(SELECT buy_name, buy_price, buy_type, delivery_state, delivery_date,
                 delivery_time, officeman_name FROM "buy_master" WHERE regdate = '20240301' AND buy_no = 1)")),
            (QStringList{"진라면 매운맛 외 1건", "364000", "0", "3", "20240301", "093000", "홍길동"}));
        // Received lines are lots: all their pieces are still to be sold.
        QCOMPARE(
            row(db, QStringLiteral(R"(SELECT detail_no, goods_name, out_quantity, order_quantity, order_price,
                 box_in_ea, standard_price FROM "buy_detail" WHERE regdate = '20240301' AND goods_srl = 2)")),
            (QStringList{"2", "똠양꿍 컵라면", "120", "120", "1100", "24", "1150"}));

        r = load(db, ImportKind::Zipcode, example("zipcode"));
        QVERIFY(r.stored);
        QCOMPARE(r.counts[0].added, qint64(4));
        // This row has no gugun, and the empty cell is no mistake. That the row itself exists
        // follows from the count of 4 above.
        QCOMPARE(value(db, QStringLiteral(R"(SELECT gugun FROM "zipcode" WHERE sido = '세종')")), QString());
        // The same directory again adds nothing.
        r = load(db, ImportKind::Zipcode, example("zipcode"));
        QVERIFY(r.stored);
        QCOMPARE(r.counts[0].added, qint64(0));
        QCOMPARE(r.counts[0].unchanged, qint64(4));
    }

    void badFilesStoreNothing_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("file");
        // 0 detects the encoding, 1 forces UTF-8, and 2 detects it and also allows updates; the
        // slot below translates the number.
        QTest::addColumn<int>("encoding");
        QTest::addColumn<QStringList>("expected"); // "line|part of the reason"
        const int goods = int(ImportKind::Goods);
        // The header shared by most of the goods cases, with six columns; the rows below count
        // their cells against it.
        const QByteArray head = "menu_srl,menu_item_srl,goods_name,ea_barcode,box_barcode,purchase_price\n";
        QTest::newRow("bad number") << goods << head + "1,1,가,111,,100\n1,1,나,112,,12a0\n1,1,다,113,,-5\n"
                                    << 0
                                    << QStringList{"3|purchase_price: 정수가 아닙니다",
                                                   "4|purchase_price: -5은(는)"};
        QTest::newRow("duplicate barcode")
            << goods
            << head + "1,1,가,111,222,100\n1,1,나,222,,100\n1,1,다,8801045570011,,1\n1,1,라,333,333,1\n"
            << 0 << QStringList{"3|바코드 222이(가) 2행에도", "4|이미 품목 1의 바코드", "5|이 행에 두 번"};
        QTest::newRow("unknown column")
            << goods << QByteArray("menu_srl,menu_item_srl,goods_nmae,ea_barcode\n1,1,가,1\n") << 0
            << QStringList{"1|알 수 없는 열: goods_nmae"};
        QTest::newRow("missing column") << goods << QByteArray("menu_srl,menu_item_srl,goods_name\n1,1,가\n")
                                        << 0 << QStringList{"1|꼭 있어야 할 열이 없습니다: ea_barcode"};
        // Three different mistakes: category 1 has no subcategory 9, subcategory 1 exists but not
        // under category 2, and there is no category 7.
        QTest::newRow("unknown category")
            << goods << head + "1,9,가,111,,1\n2,1,나,112,,1\n7,1,다,113,,1\n"
            << 0 << QStringList{"2|없는 소분류", "3|대분류 2의 소분류가 아닙니다", "4|없는 대분류"};
        // A quoted cell across two lines: the next record starts on line 4. The line break
        // itself cannot be stored: it would cut the PDA's goods-search reply.
        QTest::newRow("line numbers")
            << goods << head + "1,1,\"여러\n줄\",111,,1\n1,1,나,112,,x\n"
            << 0 << QStringList{"2|goods_name: 제어 문자 줄바꿈(U+000A)", "4|purchase_price"};
        // Each of the first three rows has another control character, and the message names the
        // cell and the character. The fourth row is clean text and must go unmentioned.
        QTest::newRow("control characters")
            << goods
            << head + "1,1,\"라\r면\",111,,1\n1,1,라면\t컵,112,,1\n1,1,라면,\"113\x01\",,1\n1,1,라면,114,,1\n"
            << 0
            << QStringList{"2|goods_name: 제어 문자 줄바꿈(U+000D)", "3|goods_name: 제어 문자 탭(U+0009)",
                           "4|ea_barcode: 제어 문자 U+0001"};
        QTest::newRow("field count") << goods << head + "1,1,가,111\n1,1,나,112,,1,9\n"
                                     << 0 << QStringList{"2|칸이 4개", "3|칸이 7개"};
        QTest::newRow("quotes") << goods << head + "1,1,가,111,,1\n1,1,\"나,112,,1\n"
                                << 0 << QStringList{"3|CSV 형식 오류"};
        // Code page 949 bytes read as UTF-8; bytes that are neither.
        QTest::newRow("wrong encoding") << goods << head + QByteArray("1,1,\xB0\xA1\xB3\xAA,111,,1\n") << 1
                                        << QStringList{"2|UTF-8로 읽을 수 없는"};
        QTest::newRow("neither encoding")
            << goods << head + "1,1,a,111,,1\n" + QByteArray("1,1,caf\xE9,112,,1\n") << 0
            << QStringList{"3|UTF-8도 코드 페이지 949도 아닌"};
        // The emoji is valid UTF-8 but has no place in code page 949, so being able to read a text
        // is not enough for storing it.
        QTest::newRow("text outside the code page") << goods << head + "1,1,라면😀,111,,1\n"
                                                    << 0 << QStringList{"2|코드 페이지 949로 나타낼 수 없는"};
        // "|" and "^" divide fields and records on the wire. Inside a name or a barcode they would
        // shift everything after them in a message to a device.
        QTest::newRow("wire separators") << goods << head + "1,1,새우|깡,111,,1\n1,1,라면,112,88^01,1\n"
                                         << 0
                                         << QStringList{"2|goods_name: 장치 통신의 구분 문자 \"|\"",
                                                        "3|box_barcode: 장치 통신의 구분 문자 \"^\""};
        // Item 2 comes from the examples. Without the update option a known key is a problem, so a
        // file imported twice by mistake does not overwrite anything.
        QTest::newRow("existing key without --update")
            << goods << QByteArray("goods_srl,menu_srl,menu_item_srl,goods_name,ea_barcode\n2,1,1,가,9\n")
            << 0 << QStringList{"2|goods_srl 2이(가) 이미 있습니다"};
        const int partners = int(ImportKind::Partners);
        const QByteArray p = "user_id,user_password,user_name,user_tel,user_company,user_type,user_level\n";
        QTest::newRow("partners") << partners
                                  << p + "newone,abcd,가,0312345678,가상회,2,71\n"
                                         "ab,abcd,나,0319999999,나상회,2,71\n"
                                         "third1,abc,다,0318888888,다상회,2,71\n"
                                         "fourth,abcd,라,0317777777,라상회,1,71\n"
                                         "fifth5,abcd,마,0317777777,마상회,2,71\n"
                                         "hanbit01,abcd,바,0316666666,바상회,2,71\n"
                                         "sixth6,abcd,사,0315555555,A$B상회,2,71\n"
                                  << 0 << QStringList{"2|전화번호 0312345678은(는) 이미 거래처 1번",
                                                      "3|user_id: 4자 이상",
                                                      "4|user_password: 4자 이상",
                                                      "5|거래처 구분 1의 등급이 없습니다",
                                                      "6|0317777777이(가) 5행에도",
                                                      "7|아이디 hanbit01은(는) 이미",
                                                      "8|user_company: 장치 통신의 구분 문자 \"$\""};
        // Encoding 2 switches updates on, so partner 1 is found and changed rather than added. The
        // total may be given for a new partner only, and the row is refused.
        QTest::newRow("total_tab only for new partners")
            << partners << QByteArray("member_srl,total_tab\n1,5000\n") << 2
            << QStringList{"2|total_tab은(는) 새 행에만"};
        QTest::newRow("staff passwords")
            << int(ImportKind::Staff)
            << QByteArray("man_name,man_password,man_level\n가,same-pw,3\n나,same-pw,3\n다,boss-2024!,3\n"
                          "라,\" pad\",3\n마,x1,9\n")
            << 0
            << QStringList{"3|2행과 같은 비밀번호", "4|직원 1번이 이미", "5|앞뒤에 공백", "6|없는 직원 등급"};
        QTest::newRow("purchases")
            << int(ImportKind::Purchases)
            << QByteArray(
                   "regdate,buy_no,member_srl,goods_srl,delivery_quantity,delivery_price,out_quantity\n"
                   "20240310,1,3,1,10,500,\n20240310,1,1,99,10,500,\n20240311,1,3,1,10,500,11\n"
                   "20240301,1,3,1,10,500,\n20241301,2,3,1,1,1,\n")
            << 0
            << QStringList{"3|member_srl이(가) 같은 매입 20240310-1의 2행과 다릅니다",
                           "3|없는 품목",
                           "3|없는 입고처",
                           "4|out_quantity 11이(가)",
                           "5|매입 20240301-1이(가) 이미",
                           "6|regdate: 날짜가 아닙니다"};
        // Number 1 is reserved for unclassified goods and cannot be given to a maker.
        QTest::newRow("maker 1") << int(ImportKind::Makers) << QByteArray("maker_srl,name\n1,가\n") << 0
                                 << QStringList{"2|제조사분류안됨"};
        QTest::newRow("empty") << goods << QByteArray("\xEF\xBB\xBF") << 0 << QStringList{"0|비어"};
    }

    void badFilesStoreNothing()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, file);
        QFETCH(int, encoding);
        QFETCH(QStringList, expected);
        TestDatabase t;
        Database& db = t.db();
        // The examples supply what the files collide with: item 1 with its barcode, partner 1,
        // staff 1 and purchase 20240301-1.
        importExamples(db);
        const QByteArray before = contents(db);
        ImportOptions o;
        o.encoding = encoding == 1 ? CsvEncoding::Utf8 : CsvEncoding::Detect;
        o.update = encoding == 2;
        const ImportResult r = importCsv(db, ImportKind(kind), file, o);
        QVERIFY(!r.stored);
        // The good rows of a bad file must not stay either, so the hash over all the tables has to
        // be the same as before.
        QCOMPARE(contents(db), before);
        // An open transaction would make later writes on this connection part of the failed
        // import.
        QVERIFY(!db.inTransaction());
        const QString got = problemText(r);
        for (const QString& e : expected) {
            // Only the first "|" separates the line from the reason; section(1) takes all the
            // rest, because the reason for a wire separator contains a "|" itself.
            const QString line = e.section(u'|', 0, 0), part = e.section(u'|', 1);
            // A line may have several problems, so any of them on the right line with the right
            // text will do.
            bool found = false;
            for (const ImportProblem& p : r.problems)
                found = found || (p.line == line.toLongLong() && p.reason.contains(part));
            QVERIFY2(found, qPrintable(QStringLiteral("expected %1, got:\n%2").arg(e, got)));
        }
        // Lines not named in the table are good rows.
        QSet<qint64> lines;
        // The other direction: a problem on a line that no expectation names would mean that a
        // good row was refused.
        for (const QString& e : expected)
            lines.insert(e.section(u'|', 0, 0).toLongLong());
        for (const ImportProblem& p : r.problems)
            QVERIFY2(lines.contains(p.line), qPrintable(got));
    }

    void updateChangesOnlyWhatIsGiven()
    {
        TestDatabase t;
        Database& db = t.db();
        importExamples(db);
        // The last cell, goods_name, is empty. In an update an empty cell leaves the stored value
        // alone; it does not clear it.
        ImportResult r = load(db, ImportKind::Goods,
                              "goods_srl,purchase_price,company_price3,goods_name\n1,650,999,\n", true);
        QVERIFY2(r.stored, qPrintable(problemText(r)));
        QCOMPARE(r.counts[0].updated, qint64(1));
        QCOMPARE(r.counts[1].updated, qint64(1));
        // 650 and 999 are new. The name, the standard price 620 and the neighbouring level price
        // 790 are as the example file set them.
        QCOMPARE(row(db, QStringLiteral(
                             R"(SELECT g.goods_name, g.purchase_price, g.standard_price, p.company_price2,
                 p.company_price3 FROM "goods" g JOIN "goods_price" p ON p.goods_srl = g.goods_srl WHERE g.goods_srl = 1)")),
                 (QStringList{"진라면 매운맛", "650", "620", "790", "999"}));
        // A new row in an update file still needs its columns.
        r = load(db, ImportKind::Goods, "goods_srl,purchase_price\n1,600\n77,10\n", true);
        // Row 2 alone would have been fine, but one bad row refuses the whole file in an update
        // too.
        QVERIFY(!r.stored);
        QCOMPARE(r.problems.size(), 1);
        QCOMPARE(r.problems[0].line, qint64(3));
        QVERIFY(r.problems[0].reason.contains(QStringLiteral("menu_srl")));
        // Staff: a new password, hashed with its digest; the old one no longer logs in.
        r = load(db, ImportKind::Staff, "officeman_srl,man_password\n2,new-pass-2\n", true);
        QVERIFY2(r.stored, qPrintable(problemText(r)));
        QCOMPARE(FindStaffByPassword(db, QStringLiteral("new-pass-2"))->srl, qint64(2));
        QVERIFY(!FindStaffByPassword(db, QStringLiteral("deliver-77")));
    }

    void newRowsNumberAfterTheHighest()
    {
        TestDatabase t;
        Database& db = t.db();
        importExamples(db, false);
        // Maker 1 stays free for "unclassified"; numbers follow the highest, given ones included.
        ImportResult r = load(db, ImportKind::Makers, "maker_srl,name\n,가\n9,나\n,다\n");
        QVERIFY2(r.stored, qPrintable(problemText(r)));
        // 9 is given only on the second row, yet the first row already gets 10 and the third 11.
        // The given numbers of the whole file must therefore be known before any are handed out.
        QCOMPARE(value(db, QStringLiteral(R"(SELECT name FROM "maker" WHERE maker_srl = 10)")),
                 QStringLiteral("가"));
        QCOMPARE(value(db, QStringLiteral(R"(SELECT name FROM "maker" WHERE maker_srl = 11)")),
                 QStringLiteral("다"));
        TestDatabase fresh;
        QVERIFY(load(fresh.db(), ImportKind::Makers, "name\n가\n").stored);
        // Even in an empty table counting starts at 2, leaving 1 free.
        QCOMPARE(value(fresh.db(), QStringLiteral(R"(SELECT maker_srl FROM "maker")")), QStringLiteral("2"));
        // Categories: order 0 sorts last, as the category window stores it.
        QVERIFY(load(db, ImportKind::Categories, "title,orderlist\n기타,0\n").stored);
        // The examples end at category 3, so this one becomes 4, and its order 0 is stored as 255.
        QCOMPARE(row(db, QStringLiteral(R"(SELECT menu_srl, orderlist FROM "menu" WHERE title = '기타')")),
                 (QStringList{"4", "255"}));
    }

    void progressOnLongFiles()
    {
        TestDatabase t;
        Database& db = t.db();
        importExamples(db, false);
        QByteArray file = "menu_srl,menu_item_srl,goods_name,ea_barcode\n";
        // Numbered barcodes, because a repeated one would be refused. 12000 rows are enough for
        // the checking stage to report before it is done.
        for (int i = 0; i < 12000; ++i)
            file += "1,1,품목" + QByteArray::number(i) + ",B" + QByteArray::number(i) + '\n';
        QStringList seen;
        ImportOptions o;
        o.progress = [&](const QString& stage, qint64 done, qint64 total) {
            // The total counts records, so the header line is not in it. This check sits in a
            // lambda, and a failure leaves only the lambda, not the slot.
            QCOMPARE(total, qint64(12000));
            seen << stage + u' ' + QString::number(done);
        };
        const ImportResult r = importCsv(db, ImportKind::Goods, file, o);
        QVERIFY(r.stored);
        QCOMPARE(value(db, QStringLiteral(R"(SELECT COUNT(*) FROM "goods")")), QStringLiteral("12000"));
        // The first stage checks rows and the second stores them. 5000 is a report on the way;
        // 12000 is the report at the end of storing.
        QVERIFY(seen.contains(QStringLiteral("검사 5000")));
        QVERIFY(seen.contains(QStringLiteral("저장 12000")));
    }

    // The import holds the key locks the program takes; a workstation that adds goods or
    // saves an order meanwhile is neither lost nor given a number the import uses.
    void importWhileAnotherConnectionWorks()
    {
        if (!test::usingPostgres())
            QSKIP("two writers at once need PostgreSQL");
        TestDatabase t;
        Database& db = t.db();
        importExamples(db, false);
        auto other = t.secondConnection();
        // Partner 50 and item 100 are stored through the other connection before the import
        // starts, so the order placed during it refers only to rows that are already there.
        test::insertPartner(*other, {.srl = 50, .company = QStringLiteral("다른상회")});
        other->ExecCommand(QStringLiteral(R"(INSERT INTO "goods" (goods_srl, goods_name, ea_barcode)
                                              VALUES (100, '기존', 'X100'))"));
        test::ScriptedDialogs dialogs;
        Station station(*other, dialogs);
        station.StaffSrl = QStringLiteral("1");
        station.StaffName = QStringLiteral("김직원");
        test::RecordingBoard board;

        // Both values pass between the two threads, hence atomic. A key of 0 means that the
        // workstation has no number yet.
        std::atomic<bool> started = false;
        std::atomic<qint64> workstationKey = 0;
        std::thread workstation;
        SaveResult saved;
        ImportOptions o;
        o.progress = [&](const QString& stage, qint64, qint64) {
            // The callback comes several times. Only the storing stage is of interest, and once
            // the thread exists the test has done its work, so this block runs once.
            if (stage != u"저장" || workstation.joinable())
                return;
            // Inside the import's transaction: an order saves at once ...
            SaleOrder order;
            order.memberSrl = 50;
            SaleLine line;
            line.goodsSrl = 100;
            line.goodsName = QStringLiteral("기존");
            line.price = 700;
            line.pieces = 3;
            order.lines = {line};
            // Runs inside the callback, so the import stands still until it returns. If the order
            // needed a lock the import holds, neither would ever go on and the test would hang
            // here.
            saved = SaveSaleOrder(station, board, order);
            // ... while a new goods number waits for the import's key lock.
            workstation = std::thread([&] {
                // Qt's database connections belong to the thread that opened them, so the
                // workstation opens its own.
                Database third(t.config());
                if (!third.open())
                    return;
                Transaction tx(third);
                started = true;
                // This call waits for the import's lock and comes back only after the import has
                // committed, which lets it see the imported numbers. The thread's own transaction
                // keeps the number reserved until the commit.
                workstationKey = third.NextSerial(QStringLiteral("goods"), QStringLiteral("goods_srl"));
                third.ExecCommand(
                    QStringLiteral(R"(INSERT INTO "goods" (goods_srl, goods_name) VALUES (:vsrl, '새것'))"),
                    {{"vsrl", workstationKey.load()}});
                tx.commit();
            });
            while (!started)
                QThread::msleep(5);
            // started is set just before the number is asked for, so a short pause gives the call
            // time to reach the lock.
            QThread::msleep(300); // the workstation is now waiting for the lock
            // Still 0: no number was handed out while the import was storing. Had one been, it
            // could be one the file uses.
            QCOMPARE(workstationKey.load(), qint64(0));
        };
        // Items 101 to 120 come with given numbers, right after the existing 100.
        QByteArray file = "goods_srl,menu_srl,menu_item_srl,goods_name,ea_barcode\n";
        for (int i = 101; i <= 120; ++i)
            file += QByteArray::number(i) + ",1,1,품목,B" + QByteArray::number(i) + '\n';
        const ImportResult r = importCsv(db, ImportKind::Goods, file, o);
        // Once the import has returned, its lock is free and the thread can finish. Join before
        // reading its results.
        workstation.join();
        QVERIFY2(r.stored, qPrintable(problemText(r)));
        QCOMPARE(saved.outcome, SaveOutcome::AddedOutbound);
        // 120 is the highest imported number, so the waiting workstation gets 121.
        QCOMPARE(workstationKey.load(), qint64(121));
        // Item 100, the 20 imported ones and the workstation's 121 make 22: neither writer lost a
        // row.
        QCOMPARE(value(db, QStringLiteral(R"(SELECT COUNT(*) FROM "goods")")), QStringLiteral("22"));
        // The order saved in the middle of the import is stored exactly once.
        QCOMPARE(value(db, QStringLiteral(R"(SELECT COUNT(*) FROM "sale_master_tmp" WHERE member_srl = 50)")),
                 QStringLiteral("1"));
    }
};

QTEST_GUILESS_MAIN(TestImport)
#include "test_import.moc"
