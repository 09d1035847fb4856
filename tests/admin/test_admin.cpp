/*
 * Tests the administration tasks against real databases: creating the schema, the shop row, staff
 * and passwords, demo data with its history, batch inserts, and finally the command line tool as a
 * separate process. Tests that call the logic directly start from a fresh TestDatabase, act
 * through the task functions, then read the tables back with the small query helpers below. The
 * demo tests pin the database clock first, since the data is dated from it. Expected numbers are
 * often worked out from the sizes asked for, so changing a size means changing the sums.
 */
#include "admin/admin_tasks.h"
#include "admin/batch_insert.h"
#include "admin/demo_data.h"
#include "core/password.h"
#include "core/schema.h"
#include "support/test_db.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using velmora::test::TestDatabase;

namespace {

// Serves for COUNT and SUM alike. toInt() gives 0 for text that is no int, so a sum has to stay
// within int range; the largest one here is 18003000.
int count(Database& db, const QString& sql, const Params& p = {})
{
    return db.QueryValue(sql, p, QStringLiteral("0")).toInt();
}

// A missing row, an SQL NULL and an empty text all come back as an empty string. A check for an
// empty result therefore does not prove that the row exists.
QString stored(Database& db, const QString& sql, const Params& p)
{
    QSqlQuery q = db.select(sql, p);
    return q.next() ? q.value(0).toString() : QString();
}

// Every row of a query, as text, hashed: equal data gives an equal digest.
QByteArray digest(Database& db, const QString& sql)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    QSqlQuery q = db.select(sql);
    while (q.next()) {
        for (int c = 0; c < q.record().count(); ++c) {
            // The marks after each field and row keep boundaries in the digest: "ab","c" is hashed
            // as "ab|c|" and "a","bc" as "a|bc|". NULL and empty text still hash alike, as both
            // turn into empty strings.
            h.addData(q.value(c).toString().toUtf8());
            h.addData("|");
        }
        h.addData("\n");
    }
    return h.result().toHex();
}

// A fixed moment for the tests whose expected dates or digests depend on the day the data is
// loaded.
const QDateTime kMorning(QDate(2024, 3, 15), QTime(10, 30));

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills a table for the slot
// named without that ending, which then runs once per row. The class has no fields, so nothing
// passes from one test to the next.
class TestAdmin : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initCreatesSchemaOnceAndLevels()
    {
        // `false` gives a database without the schema, which is why the first init below reports
        // version 0 as its start.
        TestDatabase t(false);
        Database& db = t.db();
        const InitResult first = initDatabase(db);
        QCOMPARE(first.fromVersion, 0);
        QCOMPARE(first.toVersion, latestSchemaVersion());
        QVERIFY(schemaTables(db).contains(QStringLiteral("goods")));
        // 54 levels over all user types; the query that follows picks out the numbers 71 to 100 of
        // type 2, which are 100 - 71 + 1 = 30.
        QCOMPARE(first.levelsCreated, 54);
        QCOMPARE(count(db, QStringLiteral(R"(SELECT COUNT(*) FROM "member_level" WHERE user_type = 2
                                               AND member_level_srl BETWEEN 71 AND 100)")),
                 30);
        QCOMPARE(
            stored(db,
                   QStringLiteral(
                       R"(SELECT name FROM "member_level" WHERE member_level_srl = 1 AND user_type = 3)"),
                   {}),
            QStringLiteral("대표"));

        // A standard level is renamed between the two runs. The second init has to find it by its
        // key and leave it alone: no level is created and the name is still VIP, so running init
        // again does not undo a user's edits.
        db.ExecCommand(
            QStringLiteral(
                R"(UPDATE "member_level" SET name = :vname WHERE member_level_srl = 71 AND user_type = 2)"),
            {{"vname", QStringLiteral("VIP")}});
        const InitResult again = initDatabase(db);
        QCOMPARE(again.fromVersion, again.toVersion);
        QCOMPARE(again.levelsCreated, 0);
        QCOMPARE(
            stored(db,
                   QStringLiteral(
                       R"(SELECT name FROM "member_level" WHERE member_level_srl = 71 AND user_type = 2)"),
                   {}),
            QStringLiteral("VIP"));
        // Has no result to compare; it throws AdminError when the schema is not current, and that
        // would fail the test.
        requireCurrentSchema(db);
    }

    void initRefusesForeignOrNewerSchema()
    {
        {
            // A table with a known name but no recorded version: init must not take it for its own
            // and build around it. The list of tables afterwards shows that it stopped before
            // creating anything.
            TestDatabase t(false);
            t.db().ExecCommand(QStringLiteral(R"(CREATE TABLE "goods" (goods_srl BIGINT))"));
            QVERIFY_THROWS_EXCEPTION(AdminError, initDatabase(t.db()));
            QVERIFY_THROWS_EXCEPTION(AdminError, requireCurrentSchema(t.db()));
            QCOMPARE(schemaTables(t.db()), QStringList{QStringLiteral("goods")}); // left as it was
        }
        {
            TestDatabase t;
            // Records a version one above the latest known here, as a database would have after a
            // newer program upgraded it. Both the init and the plain check have to refuse it.
            t.db().ExecCommand(QStringLiteral(R"(INSERT INTO "schema_version" (version) VALUES (:vversion))"),
                               {{"vversion", qint64(latestSchemaVersion() + 1)}});
            QVERIFY_THROWS_EXCEPTION(AdminError, initDatabase(t.db()));
            QVERIFY_THROWS_EXCEPTION(AdminError, requireCurrentSchema(t.db()));
        }
    }

    void shopRowIsCreatedThenUpdated()
    {
        TestDatabase t;
        Database& db = t.db();
        // The values go in by position, so the order of ShopInfo's members matters here. saveShop
        // returns true when it creates the row and false when it updates it, as the second
        // successful call below shows.
        QVERIFY(saveShop(db, {QStringLiteral("벨모라"),
                              QStringLiteral("031-1"),
                              QStringLiteral("홍"),
                              {},
                              {},
                              {},
                              {},
                              QStringLiteral("도소매"),
                              QStringLiteral("식품")}));
        ShopInfo change;
        change.name = QStringLiteral("벨모라 물류");
        change.tel = QStringLiteral("031-2");
        change.bizno = QStringLiteral("124-81-00999"); // wrong check digit
        QVERIFY_THROWS_EXCEPTION(AdminError, saveShop(db, change));
        // From here on the number is valid, so the refusals in the loop can only come from the
        // text under test.
        change.bizno = QStringLiteral("124-81-00998");
        // What would cut a device message or not reach the code page: refused, nothing stored.
        for (auto bad : {&ShopInfo::name, &ShopInfo::tel, &ShopInfo::address}) {
            // A fresh copy for each member pointer keeps the other fields good, so each of the
            // three is shown to be checked by itself.
            ShopInfo wrong = change;
            wrong.*bad = QStringLiteral("A|B");
            QVERIFY_THROWS_EXCEPTION(AdminError, saveShop(db, wrong));
            wrong.*bad = QStringLiteral("벨모라😀");
            QVERIFY_THROWS_EXCEPTION(AdminError, saveShop(db, wrong));
        }
        // Still the first name: neither the wrong number nor the six refused texts got as far as
        // the row.
        QCOMPARE(db.QueryValue(QStringLiteral(R"(SELECT shop_name FROM "Tshop_setup")"), {}),
                 QStringLiteral("벨모라"));
        QVERIFY(!saveShop(db, change));
        // The number is stored without its dashes, 124-81-00998 as 1248100998. The other two
        // fields were left empty in `change` and keep their values from the first call, so an
        // empty field means "leave as it is", not "clear".
        QCOMPARE(db.QueryValue(QStringLiteral(R"(SELECT shop_bizno || '/' || shop_uptae || '/' || shop_jongmok
                                                 FROM "Tshop_setup")"),
                               {}),
                 QStringLiteral("1248100998/도소매/식품"));
        QCOMPARE(count(db, QStringLiteral(R"(SELECT COUNT(*) FROM "Tshop_setup")")), 1);
        QSqlQuery q =
            db.select(QStringLiteral(R"(SELECT shop_name, shop_tel, shop_ceo, shop_fax FROM "Tshop_setup")"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("벨모라 물류"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("031-2"));
        QCOMPARE(q.value(2).toString(), QStringLiteral("홍")); // not given: kept
        QCOMPARE(q.value(3).toString(), QString());
    }

    void staffPasswordsAreHashedAndDistinct()
    {
        TestDatabase t;
        Database& db = t.db();
        createStandardLevels(db);
        // An older row still holding clear text counts as that password.
        db.ExecCommand(
            QStringLiteral(R"(INSERT INTO "officeman" (officeman_srl, man_name, man_password, man_level)
                                        VALUES (7, :vname, :vpass, 3))"),
            {{"vname", QStringLiteral("옛직원")}, {"vpass", QStringLiteral("777777")}});
        const StaffAdded boss =
            addStaff(db, {QStringLiteral(" 관리자 "), QStringLiteral("s3cret"), {}, {}, {}, 1});
        // The new number follows the highest one in the table: the older row has 7, so this one
        // gets 8.
        QCOMPARE(boss.srl, qint64(8));
        QCOMPARE(boss.level, qint64(1));
        const QString hash =
            stored(db, QStringLiteral(R"(SELECT man_password FROM "officeman" WHERE officeman_srl = 8)"), {});
        QVERIFY(isPasswordHash(hash));
        QVERIFY(checkPassword(hash, QStringLiteral("s3cret")).match);
        QVERIFY(!checkPassword(hash, QStringLiteral("s3cre")).match);
        // The blanks around the name given above are gone, so the trimmed form is what later
        // lookups by name have to use.
        QCOMPARE(
            stored(db, QStringLiteral(R"(SELECT man_name FROM "officeman" WHERE officeman_srl = 8)"), {}),
            QStringLiteral("관리자"));
        // No level is given here and 3 is filled in. The password has exactly six characters, the
        // shortest length that is accepted.
        QCOMPARE(addStaff(db, {QStringLiteral("직원"), QStringLiteral("other1"), {}, {}, {}, {}}).level,
                 qint64(3));

        // The first two entries need different comparisons: a stored hash can only be tested by
        // checking the new password against it, while the older row holds plain text. Both have to
        // count as taken.
        const QList<StaffInfo> refused{
            {QStringLiteral("같은비번"), QStringLiteral("s3cret"), {}, {}, {}, {}}, // hashed twin
            {QStringLiteral("옛비번"), QStringLiteral("777777"), {}, {}, {}, {}},   // clear-text twin
            {QStringLiteral("짧은비번"), QStringLiteral("ab12c"), {}, {}, {}, {}},  // under 6 characters
            {QStringLiteral("공백"), QStringLiteral(" pad "), {}, {}, {}, {}},
            {QStringLiteral("빈칸"), QString(), {}, {}, {}, {}},
            {QString(), QStringLiteral("noname"), {}, {}, {}, {}},
            {QStringLiteral("등급"), QStringLiteral("lv9999"), {}, {}, {}, 99},
        };
        for (const StaffInfo& s : refused)
            QVERIFY_THROWS_EXCEPTION(AdminError, addStaff(db, s));
        // Three rows: the older one, the one with level 1 and the one with the default level. None
        // of the seven refused entries was stored.
        QCOMPARE(count(db, QStringLiteral(R"(SELECT COUNT(*) FROM "officeman")")), 3);

        // Number 7 still held clear text; setting a new password replaces it with a hash.
        setStaffPassword(db, 7, QStringLiteral("new-777"));
        const QString changed =
            stored(db, QStringLiteral(R"(SELECT man_password FROM "officeman" WHERE officeman_srl = 7)"), {});
        QVERIFY(isPasswordHash(changed));
        QVERIFY(checkPassword(changed, QStringLiteral("new-777")).match);
        QVERIFY_THROWS_EXCEPTION(AdminError, setStaffPassword(db, 7, QStringLiteral("other1")));
        // No staff member has number 99, and the password is long enough and not in use, so the
        // number is what gets this call refused.
        QVERIFY_THROWS_EXCEPTION(AdminError, setStaffPassword(db, 99, QStringLiteral("free-99")));
        setStaffPassword(db, 7, QStringLiteral("new-777")); // its own password is no clash
    }

    void staffTextsRefusedAsInTheWindow()
    {
        TestDatabase t;
        Database& db = t.db();
        createStandardLevels(db);
        const QString pw = QStringLiteral("pw-123");
        // Pairs each entry with the exact message expected. The first name holds several unusable
        // characters and the message has to name just the "|"; the later rows vary the field, so
        // the label at the front of the message is tested too.
        const std::pair<StaffInfo, QString> refused[] = {
            {{QStringLiteral("홍|길동^$😀"), pw, {}, {}, {}, {}},
             QStringLiteral("직원명: 장치 통신의 구분 문자 \"|\"는 쓸 수 없습니다")},
            {{QStringLiteral("홍길동😀"), pw, {}, {}, {}, {}},
             QStringLiteral("직원명: 코드 페이지 949로 나타낼 수 없는 글자 \"😀\"가 있습니다")},
            {{QStringLiteral("홍\n길동"), pw, {}, {}, {}, {}},
             QStringLiteral("직원명: 제어 문자 줄바꿈(U+000A)은(는) 쓸 수 없습니다")},
            {{QStringLiteral("홍길동"), pw, {}, QStringLiteral("010^1111"), {}, {}},
             QStringLiteral("휴대폰: 장치 통신의 구분 문자 \"^\"는 쓸 수 없습니다")},
            {{QStringLiteral("홍길동"), pw, QStringLiteral("02\t123"), {}, {}, {}},
             QStringLiteral("전화: 제어 문자 탭(U+0009)은(는) 쓸 수 없습니다")},
            {{QStringLiteral("홍길동"), pw, {}, {}, QStringLiteral("과장\x7f"), {}},
             QStringLiteral("직위: 제어 문자 U+007F은(는) 쓸 수 없습니다")},
        };
        for (const auto& [staff, message] : refused) {
            // A plain try block instead of the throwing macro, because the message text has to be
            // compared as well. Reaching QFAIL means the entry was accepted.
            try {
                addStaff(db, staff);
                QFAIL(qPrintable(QStringLiteral("stored: ") + staff.name));
            } catch (const AdminError& e) {
                QCOMPARE(e.text(), message);
            }
        }
        QCOMPARE(count(db, QStringLiteral(R"(SELECT COUNT(*) FROM "officeman")")), 0);
        // Blanks around are trimmed as before, and a separator in the position reaches no device.
        addStaff(db, {QStringLiteral(" 홍길동\n"), pw, {}, {}, QStringLiteral("A|B"), {}});
        // The line break after the name is trimmed, while the one inside a name was refused above,
        // so trimming comes before the check. The position takes a "|" but not a control
        // character, as the last refused row showed.
        QCOMPARE(stored(db, QStringLiteral(R"(SELECT man_name || '/' || man_position FROM "officeman")"), {}),
                 QStringLiteral("홍길동/A|B"));
    }

    void upgradeHashesOnlyClearText()
    {
        TestDatabase t;
        Database& db = t.db();
        const QString already = hashPassword(QStringLiteral("hashed"));
        // One row for each case: clear text, a finished hash and no password. The clear one has
        // four characters, fewer than addStaff accepts, so the upgrade must not apply the length
        // rule to passwords already in use.
        const QList<std::pair<qint64, QString>> staff{
            {1, QStringLiteral("1234")}, {2, already}, {3, QString()}};
        for (const auto& [srl, pw] : staff)
            db.ExecCommand(
                QStringLiteral(
                    R"(INSERT INTO "officeman" (officeman_srl, man_password) VALUES (:vsrl, :vpw))"),
                {{"vsrl", srl}, {"vpw", pw}});
        const QList<std::pair<qint64, QString>> partners{
            {1, QStringLiteral("abcd")}, {2, QString()}, {3, QStringLiteral("x y")}};
        for (const auto& [srl, pw] : partners)
            db.ExecCommand(
                QStringLiteral(R"(INSERT INTO "member" (member_srl, user_password) VALUES (:vsrl, :vpw))"),
                {{"vsrl", srl}, {"vpw", pw}});

        const PasswordUpgrade r = upgradePasswords(db);
        // The third staff row counts neither as hashed nor as already done, as it has no password.
        // Of the partners two are hashed and the empty one is left out in the same way.
        QCOMPARE(r.staffHashed, 1);
        QCOMPARE(r.staffAlready, 1);
        QCOMPARE(r.partnersHashed, 2);
        QCOMPARE(r.partnersAlready, 0);
        auto staffPw = [&](qint64 srl) {
            return stored(
                db, QStringLiteral(R"(SELECT man_password FROM "officeman" WHERE officeman_srl = :vsrl)"),
                {{"vsrl", srl}});
        };
        auto partnerPw = [&](qint64 srl) {
            return stored(db,
                          QStringLiteral(R"(SELECT user_password FROM "member" WHERE member_srl = :vsrl)"),
                          {{"vsrl", srl}});
        };
        QVERIFY(checkPassword(staffPw(1), QStringLiteral("1234")).match && isPasswordHash(staffPw(1)));
        // The stored text has to be identical, not just still match: hashing a hash would lock the
        // person out.
        QCOMPARE(staffPw(2), already);
        QCOMPARE(staffPw(3), QString()); // an empty password never becomes a hash of ""
        QVERIFY(checkPassword(partnerPw(1), QStringLiteral("abcd")).match && isPasswordHash(partnerPw(1)));
        QCOMPARE(partnerPw(2), QString());
        // The blank inside is part of the password, so it has to be hashed unchanged.
        QVERIFY(checkPassword(partnerPw(3), QStringLiteral("x y")).match);

        // A second run finds nothing to do. The two partner hashes made by the first now count as
        // already done, which shows that the upgrade recognises its own output.
        const PasswordUpgrade second = upgradePasswords(db);
        QCOMPARE(second.staffHashed + second.partnersHashed, 0);
        QCOMPARE(second.partnersAlready, 2);
    }

    // Three code lengths, because the weights 3 and 1 alternate from the right: the digit next to
    // the check digit weighs 3 whether 7, 12 or 13 digits come before it.
    void gtinCheckDigits_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("ean13") << QStringLiteral("4006381333931");
        QTest::newRow("ean13 korea") << QStringLiteral("8801043014830");
        QTest::newRow("gtin14") << QStringLiteral("10012345678902");
        QTest::newRow("ean8") << QStringLiteral("96385074");
    }

    void gtinCheckDigits()
    {
        QFETCH(QString, code);
        // The last digit is cut off and has to be computed again. For 96385074 the digits 9638507
        // give 27 + 6 + 9 + 8 + 15 + 0 + 21 = 86, and 4 is missing to the next ten.
        QCOMPARE(gtinCheckDigit(code.chopped(1)), code.back().digitValue());
    }

    void demoDataIsConsistent_data()
    {
        QTest::addColumn<QTime>("clock");
        QTest::newRow("morning") << QTime(10, 30);
        // The hard case: at 00:05 a time set back by more than five minutes would fall on the day
        // before and take its order off today's list.
        QTest::newRow("just after midnight") << QTime(0, 5);
    }

    void demoDataIsConsistent()
    {
        QFETCH(QTime, clock);
        TestDatabase t;
        Database& db = t.db();
        const QDate today(2024, 3, 15);
        db.pinClock(QDateTime(today, clock));
        // The sizes are 120 goods and 30 partners. A refusal comes back as text in the result and
        // not as an exception, so it has to be checked before the counts mean anything.
        const DemoResult r = loadDemoData(db, {120, 30});
        QVERIFY2(r.refused.isEmpty(), qPrintable(r.refused));
        QCOMPARE(r.goods, 120);
        QCOMPARE(r.customers + r.suppliers, 30);
        QCOMPARE(count(db, QStringLiteral(R"(SELECT COUNT(*) FROM "goods")")), 120);
        // Joined this way a product without a price row drops out of the count and one with two
        // rows counts twice, so either mistake alone moves it away from 120.
        QCOMPARE(
            count(db,
                  QStringLiteral(
                      R"(SELECT COUNT(*) FROM "goods" g JOIN "goods_price" p ON p.goods_srl = g.goods_srl)")),
            120);
        QCOMPARE(count(db, QStringLiteral(R"(SELECT COUNT(*) FROM "member")")), 30);
        QCOMPARE(count(db, QStringLiteral(
                               R"(SELECT COUNT(*) FROM "member" WHERE user_type = 1 AND user_level = 111)")),
                 r.suppliers);
        QCOMPARE(count(db, QStringLiteral(R"(SELECT COUNT(*) FROM "sale_master_tmp")")), r.openOrders);
        QCOMPARE(count(db, QStringLiteral(R"(SELECT COUNT(*) FROM "sale_master")")), r.deliveredOrders);
        QCOMPARE(count(db, QStringLiteral(R"(SELECT COUNT(*) FROM "maker" WHERE maker_srl = 1)")), 1);
        QVERIFY(
            count(
                db,
                QStringLiteral(
                    R"(SELECT COUNT(*) FROM "member_group" WHERE group_type = 2 AND member_group_srl > 0)")) >=
            2);
        // Today's open orders stay on today whatever the hour.
        QCOMPARE(count(db, QStringLiteral(R"(SELECT COUNT(*) FROM "sale_master_tmp" WHERE regdate = :vday)"),
                       {{"vday", today.toString(QStringLiteral("yyyyMMdd"))}}),
                 12);

        // Orders and their lines belong together.
        QCOMPARE(count(db, QStringLiteral(R"(SELECT COUNT(*) FROM "sale_detail_tmp" d WHERE NOT EXISTS
                       (SELECT 1 FROM "sale_master_tmp" m WHERE m.regdate = d.regdate AND m.sale_no = d.sale_no))")),
                 0);
        // The other direction of the check before. The price check below relies on it: for an
        // order without lines SUM is NULL, the comparison with NULL is not true, and the order
        // would slip through uncounted.
        QCOMPARE(count(db, QStringLiteral(R"(SELECT COUNT(*) FROM "sale_master_tmp" m WHERE NOT EXISTS
                       (SELECT 1 FROM "sale_detail_tmp" d WHERE m.regdate = d.regdate AND m.sale_no = d.sale_no))")),
                 0);
        QCOMPARE(count(db, QStringLiteral(R"(SELECT COUNT(*) FROM "sale_detail" d WHERE NOT EXISTS
                       (SELECT 1 FROM "sale_master" m WHERE m.regdate = d.regdate AND m.sale_no = d.sale_no))")),
                 0);
        QCOMPARE(count(db, QStringLiteral(R"(SELECT COUNT(*) FROM "buy_detail" d WHERE NOT EXISTS
                       (SELECT 1 FROM "buy_master" m WHERE m.regdate = d.regdate AND m.buy_no = d.buy_no))")),
                 0);
        // The stored total has to equal its lines: two at 500 and one at 300 make 1300. The query
        // counts the orders that differ, so 0 is the good result.
        QCOMPARE(count(db, QStringLiteral(R"(SELECT COUNT(*) FROM "sale_master_tmp" m WHERE sale_price <>
                       (SELECT SUM(order_quantity * order_price) FROM "sale_detail_tmp" d
                        WHERE m.regdate = d.regdate AND m.sale_no = d.sale_no))")),
                 0);
        // The day's counter covers every number handed out that day, open or delivered.
        QCOMPARE(
            count(db, QStringLiteral(R"(SELECT COUNT(*) FROM (SELECT regdate, sale_no FROM "sale_master_tmp"
                       UNION ALL SELECT regdate, sale_no FROM "sale_master") o WHERE NOT EXISTS
                       (SELECT 1 FROM "sale_statement_tmp" s WHERE s.regdate = o.regdate AND s.sale_no >= o.sale_no))")),
            0);
        // Shows that the numbers of a day have no gaps. With one counter row a day holding the
        // last number used, days of 3 and 5 orders give 3 + 5 = 8, the number of orders. A skipped
        // number would raise the sum but not the count.
        QCOMPARE(
            count(db, QStringLiteral(R"(SELECT COUNT(*) FROM (SELECT regdate, sale_no FROM "sale_master_tmp"
                       UNION ALL SELECT regdate, sale_no FROM "sale_master") o)")),
            count(db, QStringLiteral(R"(SELECT SUM(sale_no) FROM "sale_statement_tmp")")));

        // Every channel and state, a return, and a picking sequence without gaps.
        for (qint64 type = 1; type <= 5; ++type)
            QVERIFY(
                count(db,
                      QStringLiteral(R"(SELECT COUNT(*) FROM "sale_master_tmp" WHERE order_type = :vtype)"),
                      {{"vtype", type}}) > 0);
        for (qint64 state = 0; state <= 2; ++state)
            QVERIFY(count(db,
                          QStringLiteral(
                              R"(SELECT COUNT(*) FROM "sale_master_tmp" WHERE delivery_state = :vstate)"),
                          {{"vstate", state}}) > 0);
        QVERIFY(count(db, QStringLiteral(R"(SELECT COUNT(*) FROM "sale_master_tmp" WHERE sale_type = 1)")) >
                0);
        QVERIFY(count(db, QStringLiteral(R"(SELECT COUNT(*) FROM "sale_master" WHERE sale_type = 1)")) > 0);
        // The next query counts distinct numbers from 1 to this total. It can reach the total only
        // if each number is used exactly once: for three orders 1, 1, 3 gives 2, and so does 1, 2,
        // 4, where the 4 lies out of range.
        const int picking =
            count(db, QStringLiteral(R"(SELECT COUNT(*) FROM "sale_master_tmp" WHERE delivery_state = 2)"));
        QCOMPARE(count(db, QStringLiteral(R"(SELECT COUNT(DISTINCT delivery_no) FROM "sale_master_tmp"
                                               WHERE delivery_state = 2 AND delivery_no BETWEEN 1 AND :vn)"),
                       {{"vn", picking}}),
                 picking);
        // Orders in the other states must carry 0, so that the numbering belongs to state 2 alone.
        QCOMPARE(
            count(
                db,
                QStringLiteral(
                    R"(SELECT COUNT(*) FROM "sale_master_tmp" WHERE delivery_state <> 2 AND delivery_no <> 0)")),
            0);

        // Open lots never exceed what came in, and some are left for picking to take.
        QCOMPARE(
            count(
                db,
                QStringLiteral(
                    R"(SELECT COUNT(*) FROM "buy_detail" WHERE out_quantity > delivery_quantity OR out_quantity < 0)")),
            0);
        QVERIFY(count(db, QStringLiteral(R"(SELECT COUNT(*) FROM "buy_detail" WHERE out_quantity > 0)")) > 0);

        // Each ledger is an unbroken chain from 0 that ends at the partner's balance.
        for (const QString& ledger : {QStringLiteral("sale_settlement"), QStringLiteral("buy_settlement")}) {
            const QString price =
                ledger == u"sale_settlement" ? QStringLiteral("sale_price") : QStringLiteral("buy_price");
            // Running balance per partner. value() returns 0 for a partner not seen yet, which is
            // what makes the first row of each chain start at 0.
            QHash<qint64, qint64> balance;
            QSqlQuery q =
                db.select(QStringLiteral(R"(SELECT member_srl, total_tab, %1, pay_price, discount_price,
                                                        end_total_tab, datatype FROM "%2" ORDER BY settlement_srl)")
                              .arg(price, ledger));
            int rows = 0;
            while (q.next()) {
                ++rows;
                const qint64 member = q.value(0).toLongLong(), before = q.value(1).toLongLong();
                const qint64 amount = q.value(2).toLongLong(), pay = q.value(3).toLongLong();
                const qint64 discount = q.value(4).toLongLong(), after = q.value(5).toLongLong();
                const qint64 type = q.value(6).toLongLong();
                QCOMPARE(before, balance.value(member));
                // Type 0 adds the amount, type 1 takes it off, and other types take off payment
                // and discount. From 0 an amount of 1000 gives 1000, a type 1 row of 200 gives
                // 800, and a payment of 500 with a discount of 50 leaves 250.
                const qint64 expected = type == 0   ? before + amount
                                        : type == 1 ? before - amount
                                                    : before - pay - discount;
                QCOMPARE(after, expected);
                balance[member] = after;
            }
            // An empty ledger would pass the loop without a single comparison.
            QVERIFY(rows > 0);
            // Partners of user type 1 are compared with the buying ledger and the others with the
            // sales ledger; the condition below is true when both sides agree. A partner without
            // ledger rows has to show a balance of 0.
            QSqlQuery m =
                db.select(QStringLiteral(R"(SELECT member_srl, total_tab, user_type FROM "member")"));
            while (m.next())
                if ((m.value(2).toLongLong() == 1) == (ledger == u"buy_settlement"))
                    QCOMPARE(m.value(1).toLongLong(), balance.value(m.value(0).toLongLong()));
        }
        // Rows of type 0 and 1 must point at a delivered order of the same partner. Other types
        // are left out of this check, as their amounts come from payment and discount.
        QCOMPARE(count(db, QStringLiteral(
                               R"(SELECT COUNT(*) FROM "sale_settlement" s WHERE datatype < 2 AND NOT EXISTS
                       (SELECT 1 FROM "sale_master" m WHERE m.regdate = s.regdate AND m.sale_no = s.sale_no
                        AND m.member_srl = s.member_srl))")),
                 0);

        // Goods: valid, unique barcodes; level prices fall with the level.
        QSet<QString> codes;
        // The columns are read by position below: three barcodes, two pack sizes, three level
        // prices and the purchase price. Changing this list shifts the indexes in the loop.
        QSqlQuery g = db.select(
            QStringLiteral(R"(SELECT g.ea_barcode, g.box_barcode, g.ball_barcode, g.ball_in_ea, g.box_in_ea,
                                                   p.company_price1, p.company_price5, p.company_price10, g.purchase_price
                                                  FROM "goods" g JOIN "goods_price" p ON p.goods_srl = g.goods_srl)"));
        while (g.next()) {
            const QString ea = g.value(0).toString();
            QCOMPARE(ea.size(), 13);
            QVERIFY(ea.startsWith(QStringLiteral("880")));
            QCOMPARE(gtinCheckDigit(ea.chopped(1)), ea.back().digitValue());
            QCOMPARE(g.value(1).toString().size(), 14);
            QCOMPARE(gtinCheckDigit(g.value(1).toString().chopped(1)),
                     g.value(1).toString().back().digitValue());
            // The middle barcode is empty exactly when its pack size is 0, so a code without a
            // pack and a pack without a code both fail.
            QCOMPARE(g.value(2).toString().isEmpty(), g.value(3).toLongLong() == 0);
            // A box has to hold more than the middle pack. Where there is no middle pack this
            // still demands a box size above 0.
            QVERIFY(g.value(4).toLongLong() > g.value(3).toLongLong());
            // Prices may stay equal from level to level but not rise, and the lowest of the three
            // must not be below the purchase price.
            QVERIFY(g.value(5).toLongLong() >= g.value(6).toLongLong());
            QVERIFY(g.value(6).toLongLong() >= g.value(7).toLongLong());
            QVERIFY(g.value(7).toLongLong() >= g.value(8).toLongLong());
            for (int c = 0; c < 3; ++c)
                if (!g.value(c).toString().isEmpty())
                    QVERIFY2(!codes.contains(g.value(c).toString()), qPrintable(g.value(c).toString()));
            // The codes are added after all three were compared, so the comparison is with the
            // products read before. Empty codes enter the set too, which does no harm, as the
            // check above skips them.
            for (int c = 0; c < 3; ++c)
                codes.insert(g.value(c).toString());
        }

        // The printed passwords log in.
        QVERIFY(
            checkPassword(
                stored(db, QStringLiteral(R"(SELECT man_password FROM "officeman" WHERE man_name = :vname)"),
                       {{"vname", QStringLiteral("관리자")}}),
                QStringLiteral("123456"))
                .match);
        // The result hands out passwords in clear text while the table holds hashes, so each pair
        // is matched through checkPassword. This ties what the tool prints to what was really
        // stored.
        for (const DemoStaffLogin& s : r.staffLogins)
            QVERIFY(checkPassword(
                        stored(db,
                               QStringLiteral(
                                   R"(SELECT man_password FROM "officeman" WHERE officeman_srl = :vsrl)"),
                               {{"vsrl", s.srl}}),
                        s.password)
                        .match);
        QVERIFY(!r.samplePartnerIds.isEmpty());
        const QString partner =
            stored(db, QStringLiteral(R"(SELECT user_password FROM "member" WHERE user_id = :vid)"),
                   {{"vid", r.samplePartnerIds.first()}});
        QVERIFY(isPasswordHash(partner));
        QVERIFY(checkPassword(partner, r.partnerPassword).match);
        // Counts the partners whose password lacks the hash prefix, whether it is clear text or
        // empty. The one partner tested above stands for the matching password, this for the form
        // of the rest.
        QCOMPARE(count(db, QStringLiteral(
                               R"(SELECT COUNT(*) FROM "member" WHERE user_password NOT LIKE '$argon2%')")),
                 0);
        QCOMPARE(count(db, QStringLiteral(R"(SELECT COUNT(*) FROM "Tshop_setup")")), 1);
    }

    // Loads the same sizes twice into separate databases at the same pinned moment and compares
    // the digests. A value taken from the real clock or from an unseeded random source in the
    // columns read would make the second round differ.
    void demoDataRepeats()
    {
        QByteArray first;
        for (int round = 0; round < 2; ++round) {
            TestDatabase t;
            t.db().pinClock(kMorning);
            QVERIFY(loadDemoData(t.db(), {80, 25}).refused.isEmpty());
            QByteArray d;
            // Each query has an ORDER BY, since a database promises no row order without one. The
            // member columns are named one by one and leave out the password: a salted hash
            // differs from run to run even for the same password.
            for (const char* sql :
                 {R"(SELECT * FROM "goods" ORDER BY goods_srl)",
                  R"(SELECT * FROM "goods_price" ORDER BY goods_srl)",
                  R"(SELECT member_srl, user_id, user_company, user_tel, user_level, user_group, total_tab
                     FROM "member" ORDER BY member_srl)",
                  R"(SELECT * FROM "sale_master_tmp" ORDER BY regdate, sale_no)",
                  R"(SELECT * FROM "sale_detail_tmp" ORDER BY regdate, sale_no, goods_srl)",
                  R"(SELECT * FROM "sale_settlement" ORDER BY settlement_srl)",
                  R"(SELECT * FROM "buy_detail" ORDER BY regdate, buy_no, detail_no)"})
                d += digest(t.db(), QString::fromUtf8(sql));
            if (round == 0)
                first = d;
            else
                QCOMPARE(d, first);
        }
    }

    void demoHistoryChainsIntoTheDemo()
    {
        TestDatabase t;
        Database& db = t.db();
        db.pinClock(kMorning); // Friday 2024-03-15: history ends on Thursday 2024-02-22
        QVERIFY(loadDemoData(db, {60, 20}).refused.isEmpty());
        // Totals after the demo alone. The checks further down compare against them, so they show
        // what the history added and that open orders, lots and stock did not move.
        const int demoOrders = count(db, QStringLiteral(R"(SELECT COUNT(*) FROM "sale_master")"));
        const int demoLines = count(db, QStringLiteral(R"(SELECT COUNT(*) FROM "sale_detail")"));
        const int demoLots = count(db, QStringLiteral(R"(SELECT SUM(out_quantity) FROM "buy_detail")"));
        const int demoStock = count(db, QStringLiteral(R"(SELECT SUM(system_stock) FROM "goods")"));
        const int demoOpen = count(db, QStringLiteral(R"(SELECT COUNT(*) FROM "sale_master_tmp")"));

        // 2024-02-14 .. 02-22 without Sunday the 18th: eight working days, a Saturday among them.
        const auto indexes = [&] {
            // Hashes the definitions along with the names, so an index made again with other
            // columns would show up too. Each database system keeps this list in a catalogue of
            // its own.
            return digest(db, velmora::test::usingPostgres()
                                  ? QStringLiteral(R"(SELECT indexname, indexdef FROM pg_indexes
                                                      WHERE schemaname = current_schema() ORDER BY indexname)")
                                  : QStringLiteral(R"(SELECT name, sql FROM sqlite_master WHERE type = 'index'
                                                      ORDER BY name)"));
        };
        const QByteArray indexesBefore = indexes();
        // The indexes are dropped for the load even for these few lines, and made again.
        const DemoHistoryResult h = loadDemoHistory(db, {0, 9, 50, 4, 0});
        QCOMPARE(indexes(), indexesBefore);
        // Eight working days of 50 orders make 400. Of the nine days asked for one is the Sunday,
        // which gets no orders.
        QCOMPARE(h.orders, 400);
        // 49 orders of 4 lines and one of 2 make 198 a day, and 8 * 198 = 1584, the number added
        // to the demo's lines below.
        QCOMPARE(h.lines, 8 * (49 * 4 + 2)); // the fiftieth order of a day is a return of two lines
        // 40 purchases over the eight working days are five a day.
        QCOMPARE(h.purchases, 40);
        QCOMPARE(count(db, QStringLiteral(R"(SELECT COUNT(*) FROM "sale_master")")), demoOrders + 400);
        QCOMPARE(count(db, QStringLiteral(R"(SELECT COUNT(*) FROM "sale_detail")")), demoLines + 1584);
        // One return for each working day, which agrees with the two-line order in the line count
        // above.
        QCOMPARE(count(db, QStringLiteral(R"(SELECT COUNT(*) FROM "sale_master" WHERE regdate BETWEEN
                                              '20240214' AND '20240222' AND sale_type = 1)")),
                 8);
        QCOMPARE(
            count(db, QStringLiteral(R"(SELECT COUNT(*) FROM "sale_master" WHERE regdate = '20240218')")), 0);
        // History brings no open order and no lot left to pick: stock is what the lots were.
        QCOMPARE(count(db, QStringLiteral(R"(SELECT COUNT(*) FROM "sale_master_tmp")")), demoOpen);
        QCOMPARE(count(db, QStringLiteral(R"(SELECT SUM(out_quantity) FROM "buy_detail")")), demoLots);
        QCOMPARE(count(db, QStringLiteral(R"(SELECT SUM(system_stock) FROM "goods")")), demoStock);

        // Orders, purchases and ledger rows agree with their lines.
        QCOMPARE(count(db, QStringLiteral(R"(SELECT COUNT(*) FROM "sale_master" m WHERE sale_price <>
                       (SELECT SUM(order_quantity * order_price) FROM "sale_detail" d
                        WHERE m.regdate = d.regdate AND m.sale_no = d.sale_no))")),
                 0);
        QCOMPARE(count(db, QStringLiteral(R"(SELECT COUNT(*) FROM "buy_master" m WHERE buy_price <>
                       (SELECT SUM(delivery_quantity * delivery_price) FROM "buy_detail" d
                        WHERE m.regdate = d.regdate AND m.buy_no = d.buy_no))")),
                 0);
        // Goes further than the check in the plain demo test: besides day, number and partner, the
        // amount in the ledger has to equal the delivery price of the order.
        QCOMPARE(count(db, QStringLiteral(R"(SELECT COUNT(*) FROM "sale_settlement" s WHERE datatype < 2
                       AND NOT EXISTS (SELECT 1 FROM "sale_master" m WHERE m.regdate = s.regdate
                       AND m.sale_no = s.sale_no AND m.member_srl = s.member_srl
                       AND m.delivery_price = s.sale_price))")),
                 0);
        QCOMPARE(count(db, QStringLiteral(R"(SELECT COUNT(*) FROM "buy_settlement" s WHERE datatype < 2
                       AND NOT EXISTS (SELECT 1 FROM "buy_master" m WHERE m.regdate = s.regdate
                       AND m.buy_no = s.buy_no AND m.member_srl = s.member_srl AND m.buy_price = s.buy_price))")),
                 0);
        QCOMPARE(count(db, QStringLiteral(R"(SELECT COUNT(*) FROM "sale_master" o WHERE NOT EXISTS
                       (SELECT 1 FROM "sale_statement_tmp" s WHERE s.regdate = o.regdate AND s.sale_no >= o.sale_no))")),
                 0);

        // In time order each ledger chains from 0 through history into the demo's rows and
        // ends at the partner's balance.
        for (const QString& ledger : {QStringLiteral("sale_settlement"), QStringLiteral("buy_settlement")}) {
            const QString price =
                ledger == u"sale_settlement" ? QStringLiteral("sale_price") : QStringLiteral("buy_price");
            QHash<qint64, qint64> balance;
            // The history is loaded after the demo but lies before it in time, so the chain is
            // followed by date and time; settlement_srl just settles ties. A demo row whose
            // opening balance had not been raised by the history would break the chain here.
            QSqlQuery q = db.select(
                QStringLiteral(R"(SELECT member_srl, total_tab, %1, pay_price, discount_price, end_total_tab,
                                  datatype FROM "%2" ORDER BY save_regdate, save_regtime, settlement_srl)")
                    .arg(price, ledger));
            while (q.next()) {
                const qint64 member = q.value(0).toLongLong(), before = q.value(1).toLongLong();
                const qint64 amount = q.value(2).toLongLong(), pay = q.value(3).toLongLong();
                const qint64 discount = q.value(4).toLongLong(), after = q.value(5).toLongLong();
                const qint64 type = q.value(6).toLongLong();
                QCOMPARE(before, balance.value(member));
                QCOMPARE(after, type == 0   ? before + amount
                                : type == 1 ? before - amount
                                            : before - pay - discount);
                balance[member] = after;
            }
            QSqlQuery m =
                db.select(QStringLiteral(R"(SELECT member_srl, total_tab, user_type FROM "member")"));
            while (m.next())
                if ((m.value(2).toLongLong() == 1) == (ledger == u"buy_settlement"))
                    QCOMPARE(m.value(1).toLongLong(), balance.value(m.value(0).toLongLong()));
        }
        // The history reached the demo's ledger: some partner opened the demo owing something.
        QVERIFY(count(db, QStringLiteral(R"(SELECT COUNT(*) FROM "sale_settlement"
                                              WHERE save_regdate > '20240222' AND total_tab <> 0)")) > 0);

        // A second history on top is refused and changes nothing.
        QVERIFY_THROWS_EXCEPTION(AdminError, loadDemoHistory(db, {0, 9, 50, 4}));
        // The count is still that of the first history, so the refused load wrote no orders.
        QCOMPARE(count(db, QStringLiteral(R"(SELECT COUNT(*) FROM "sale_master")")), demoOrders + 400);
    }

    void demoRefusesExistingData()
    {
        {
            TestDatabase t;
            Database& db = t.db();
            db.ExecCommand(
                QStringLiteral(R"(INSERT INTO "goods" (goods_srl, goods_name) VALUES (77, :vname))"),
                {{"vname", QStringLiteral("직접 넣은 품목")}});
            // The refusal arrives as text, not as an exception, and it has to name the option that
            // gets past it. The single product entered by hand must still be there.
            const DemoResult refused = loadDemoData(db, {20, 8});
            QVERIFY(refused.refused.contains(QStringLiteral("--force")));
            QCOMPARE(count(db, QStringLiteral(R"(SELECT COUNT(*) FROM "goods")")), 1);
            QVERIFY(schemaVersion(db) > 0); // nothing half-done: the session is usable

            // The third argument allows replacing what exists: product 77 is gone afterwards and
            // the 20 demo products stand alone, so old and new goods are not mixed.
            const DemoResult forced = loadDemoData(db, {20, 8}, true);
            QVERIFY(forced.refused.isEmpty());
            QCOMPARE(count(db, QStringLiteral(R"(SELECT COUNT(*) FROM "goods")")), 20);
            QCOMPARE(count(db, QStringLiteral(R"(SELECT COUNT(*) FROM "goods" WHERE goods_srl = 77)")), 0);

            // Once orders exist, not even --force replaces anything.
            const DemoResult again = loadDemoData(db, {20, 8}, true);
            QVERIFY(!again.refused.isEmpty());
            // The number of open orders is that of the forced load, so the refused third call
            // neither removed nor added any.
            QCOMPARE(count(db, QStringLiteral(R"(SELECT COUNT(*) FROM "sale_master_tmp")")),
                     forced.openOrders);
        }
        {
            // The smallest sizes still give a consistent, if thin, set.
            TestDatabase t;
            const DemoResult tiny = loadDemoData(t.db(), {1, 1});
            QVERIFY(tiny.refused.isEmpty());
            QCOMPARE(tiny.goods, 1);
            QVERIFY(!loadDemoData(t.db(), {0, 5}).refused.isEmpty());
        }
    }

    // In COPY's text format a tab ends a field and a line break ends a row, so both have to be
    // escaped inside a value. The backslash starts an escape and is doubled; otherwise a text
    // reading \N would arrive as NULL.
    void copyFieldText_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("plain") << QVariant(QStringLiteral("abc")) << QByteArray("abc");
        QTest::newRow("utf-8") << QVariant(QStringLiteral("가나")) << QByteArray("\xea\xb0\x80\xeb\x82\x98");
        QTest::newRow("backslash") << QVariant(QStringLiteral("a\\b")) << QByteArray("a\\\\b");
        QTest::newRow("tab, newline, return")
            << QVariant(QStringLiteral("a\tb\nc\rd")) << QByteArray("a\\tb\\nc\\rd");
        QTest::newRow("text that looks like NULL") << QVariant(QStringLiteral("\\N")) << QByteArray("\\\\N");
        QTest::newRow("end-of-data lookalike") << QVariant(QStringLiteral("\\.")) << QByteArray("\\\\.");
        // Empty text writes nothing at all while a null value in the next row writes \N. Keeping
        // the two apart lets a NOT NULL column accept an empty text.
        QTest::newRow("empty text") << QVariant(QStringLiteral("")) << QByteArray("");
        QTest::newRow("null") << QVariant() << QByteArray("\\N");
        QTest::newRow("negative number") << QVariant(qint64(-9000000000)) << QByteArray("-9000000000");
        QTest::newRow("int") << QVariant(7) << QByteArray("7");
        QTest::newRow("bool") << QVariant(true) << QByteArray("t");
        // The backslash of the hex form is itself doubled, so that after COPY has undone its
        // escapes the column receives \x01ff. The length is passed explicitly with the raw bytes.
        QTest::newRow("bytes") << QVariant(QByteArray("\x01\xff", 2)) << QByteArray("\\\\x01ff");
    }

    void copyFieldText()
    {
        QFETCH(QVariant, value);
        QFETCH(QByteArray, text);
        // Starts with a character already in the buffer to show that the field is appended and
        // what was written before stays.
        QByteArray out("|");
        AppendCopyField(out, value);
        QCOMPARE(out, "|" + text);
    }

    // On PostgreSQL the rows go as COPY text, in more than one piece here.
    void batchInsertKeepsEveryValue()
    {
        TestDatabase t(false);
        Database& db = t.db();
        db.ExecCommand(QStringLiteral(
            R"(CREATE TABLE "probe" (id BIGINT PRIMARY KEY, note VARCHAR(2000) NOT NULL, amount BIGINT))"));
        // 6000 rows of 1000 characters make about six million, which forces the load into several
        // pieces. A row cut wrongly at a seam would show in the counts at the end.
        const QString filler(1000, u'x');
        {
            Transaction tx(db);
            BatchInsert insert(db, "probe", {"id", "note", "amount"});
            insert.add({qint64(1), QStringLiteral("탭\t줄\n끝\r"), qint64(5)});
            insert.add({qint64(2), QStringLiteral("C:\\dir\\N"), qint64(-7)});
            insert.add({qint64(3), QStringLiteral(""), QVariant()});
            // The note is a null QString and has to arrive as empty text, since the column is NOT
            // NULL. The row before has a real NULL in its amount, which has to stay NULL and not
            // become 0.
            insert.add({qint64(4), QString(), qint64(0)});
            insert.add({qint64(5), QStringLiteral("\\."), qint64(0)});
            for (qint64 i = 1; i <= 6000; ++i)
                insert.add({1000 + i, filler, i});
            // Comes before the commit, so that rows still waiting in the batch are part of the
            // transaction.
            insert.finish();
            tx.commit();
        }
        const QStringList expected{QStringLiteral("1|탭\t줄\n끝\r|5"), QStringLiteral("2|C:\\dir\\N|-7"),
                                   QStringLiteral("3||null"), QStringLiteral("4||0"),
                                   QStringLiteral("5|\\.|0")};
        QStringList rows;
        // Reads back the five special rows alone; the filler rows start at 1001. Written together
        // as text, "3||null" and "4||0" keep a missing amount apart from a zero one.
        QSqlQuery q =
            db.select(QStringLiteral(R"(SELECT id, note, amount FROM "probe" WHERE id < 1000 ORDER BY id)"));
        while (q.next())
            rows << q.value(0).toString() + u'|' + q.value(1).toString() + u'|' +
                        (q.value(2).isNull() ? QStringLiteral("null") : q.value(2).toString());
        QCOMPARE(rows, expected);
        QCOMPARE(count(db,
                       QStringLiteral(R"(SELECT COUNT(*) FROM "probe" WHERE id > 1000 AND note = :vnote)"),
                       {{"vnote", filler}}),
                 6000);
        // The amounts 1 to 6000 add up to 6000 * 6001 / 2 = 18003000. With the count of full notes
        // before it, this shows that no row was lost and no column shifted.
        QCOMPARE(count(db, QStringLiteral(R"(SELECT SUM(amount) FROM "probe" WHERE id > 1000)")), 18003000);
    }

    void batchInsertFailureRollsBackWhole()
    {
        TestDatabase t(false);
        Database& db = t.db();
        db.ExecCommand(
            QStringLiteral(R"(CREATE TABLE "probe" (id BIGINT PRIMARY KEY, note VARCHAR(20) NOT NULL))"));
        try {
            Transaction tx(db);
            // A row written by an ordinary command before the batch. It has to vanish with the
            // batch, as both belong to the same transaction.
            db.ExecCommand(QStringLiteral(R"(INSERT INTO "probe" (id, note) VALUES (100, 'before'))"));
            BatchInsert insert(db, "probe", {"id", "note"});
            for (qint64 id : {1, 2, 1})
                insert.add({id, QStringLiteral("n")});
            insert.finish();
            tx.commit();
            QFAIL("a duplicate key went in");
        } catch (const DbError& e) {
            // The text has to begin with the table's name whichever database is in use. The error
            // may come from add() or from finish(), and the test accepts both.
            QVERIFY2(e.text().startsWith(QStringLiteral("insert into probe failed: ")), qPrintable(e.text()));
            // PostgreSQL's COPY names the row that failed.
            if (velmora::test::usingPostgres())
                QVERIFY2(e.text().contains(QStringLiteral("line 3")), qPrintable(e.text()));
        }
        // Nothing of the transaction stays, and the session goes on.
        QCOMPARE(count(db, QStringLiteral(R"(SELECT COUNT(*) FROM "probe")")), 0);
        // Uses key 1 again, which works only if the batch's row is gone. On PostgreSQL it also
        // shows that the transaction was really ended, as a failed one refuses further commands
        // until it is rolled back.
        db.ExecCommand(QStringLiteral(R"(INSERT INTO "probe" (id, note) VALUES (1, 'after'))"));
        QCOMPARE(count(db, QStringLiteral(R"(SELECT COUNT(*) FROM "probe")")), 1);
    }

    void commandLineTool()
    {
        // The tool is found through an environment variable, and the test is skipped, not failed,
        // when the program is not there.
        const QString binary = qEnvironmentVariable("VELMORA_BINARY_DIR") + QStringLiteral("/velmora-admin");
        if (!QFileInfo::exists(binary))
            QSKIP("velmora-admin is not built");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The `data` folder does not exist yet, so init has to create it together with the file.
        const QString dbPath = dir.filePath(QStringLiteral("data/velmora.sqlite"));
        const QString ini = dir.filePath(QStringLiteral("wexa_cver.ini"));
        // Replaces the whole file. The QFile is closed when the lambda returns, so the text is on
        // disk before the next process reads it.
        auto writeIni = [&](const QString& text) {
            QFile f(ini);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(text.toUtf8());
        };
        writeIni(
            QStringLiteral("[SERVER_IP]\nIP=127.0.0.1\n[Type]\nS_C=S\n[DATABASE]\nDriver=QSQLITE\nPath=%1\n")
                .arg(dbPath));
        struct Run
        {
            int code;
            QString out, err;
        };
        // Runs the tool once with the given arguments and collects its exit code and both outputs.
        // Closing the input matters: a command that reads a password there would otherwise wait
        // for more. A crash gives -1, which matches no expected code.
        auto run = [&](const QStringList& args, const QByteArray& input = {}) {
            QProcess p;
            p.start(binary, QStringList{QStringLiteral("--config"), ini} + args);
            p.write(input);
            p.closeWriteChannel();
            p.waitForFinished(60000);
            return Run{p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                       QString::fromUtf8(p.readAllStandardOutput()),
                       QString::fromUtf8(p.readAllStandardError())};
        };

        Run r = run({QStringLiteral("shop"), QStringLiteral("--name"), QStringLiteral("x"),
                     QStringLiteral("--tel"), QStringLiteral("1")});
        QCOMPARE(r.code, 1); // no database yet: refused, and no empty file made
        QVERIFY(r.err.contains(QStringLiteral("init")));
        QVERIFY(!QFileInfo::exists(dbPath));

        QCOMPARE(run({QStringLiteral("init")}).code, 0);
        QVERIFY(QFileInfo::exists(dbPath));
        r = run({QStringLiteral("init")});
        QCOMPARE(r.code, 0);
        QVERIFY(r.out.contains(QStringLiteral("최신")));

        // A password of "-" is read from standard input. The line end must not become part of it:
        // the next call gives the same text as an argument and is refused because it is already
        // taken.
        r = run({QStringLiteral("staff"), QStringLiteral("add"), QStringLiteral("--name"),
                 QStringLiteral("홍길동"), QStringLiteral("--password"), QStringLiteral("-")},
                "from-stdin\n");
        QCOMPARE(r.code, 0);
        QVERIFY(!r.out.contains(QStringLiteral("from-stdin")));
        r = run({QStringLiteral("staff"), QStringLiteral("add"), QStringLiteral("--name"),
                 QStringLiteral("둘째"), QStringLiteral("--password"), QStringLiteral("from-stdin")});
        QCOMPARE(r.code, 1);
        QVERIFY(!r.err.isEmpty());
        // Number 1 is the staff member added above, the first one in this database.
        QCOMPARE(run({QStringLiteral("staff"), QStringLiteral("password"), QStringLiteral("--srl"),
                      QStringLiteral("1"), QStringLiteral("--password"), QStringLiteral("changed-1")})
                     .code,
                 0);
        QCOMPARE(run({QStringLiteral("shop"), QStringLiteral("--name"), QStringLiteral("벨모라"),
                      QStringLiteral("--tel"), QStringLiteral("031-777-0100"), QStringLiteral("--bizno"),
                      QStringLiteral("124-81-00998"), QStringLiteral("--uptae"), QStringLiteral("도소매"),
                      QStringLiteral("--jongmok"), QStringLiteral("식품")})
                     .code,
                 0);
        r = run({QStringLiteral("demo"), QStringLiteral("--goods"), QStringLiteral("30"),
                 QStringLiteral("--partners"), QStringLiteral("10")});
        QCOMPARE(r.code, 1); // staff exist already
        // The same command as before with --force, which now replaces the staff entered above. The
        // days, orders and lines also make it load a history, whose summary line is looked for in
        // the output.
        r = run({QStringLiteral("demo"), QStringLiteral("--goods"), QStringLiteral("30"),
                 QStringLiteral("--partners"), QStringLiteral("10"), QStringLiteral("--force"),
                 QStringLiteral("--days"), QStringLiteral("3"), QStringLiteral("--orders-per-day"),
                 QStringLiteral("4"), QStringLiteral("--lines"), QStringLiteral("3")});
        QCOMPARE(r.code, 0);
        QVERIFY(r.out.contains(QStringLiteral("123456")));
        QVERIFY2(r.out.contains(QStringLiteral("지난 거래: 완료 주문 ")), qPrintable(r.out));
        QCOMPARE(run({QStringLiteral("upgrade-passwords")}).code, 0);
        // Each of these has to end with code 1 and say something on standard error: an unknown
        // command, no command at all, a size that is no number, an unknown staff action, and a
        // business number with a wrong check digit.
        for (const QStringList& bad :
             {QStringList{QStringLiteral("frobnicate")}, QStringList{},
              QStringList{QStringLiteral("demo"), QStringLiteral("--goods"), QStringLiteral("x")},
              QStringList{QStringLiteral("staff"), QStringLiteral("remove")},
              QStringList{QStringLiteral("shop"), QStringLiteral("--name"), QStringLiteral("x"),
                          QStringLiteral("--tel"), QStringLiteral("1"), QStringLiteral("--bizno"),
                          QStringLiteral("1248100999")}}) {
            r = run(bad);
            QCOMPARE(r.code, 1);
            QVERIFY(!r.err.isEmpty());
        }

        {
            // Opens the tool's file directly, with no tool process running any more. The shop row
            // still holds the values entered before the demo, so neither the forced load nor the
            // refused call at the end of the list changed it.
            DbConfig c;
            c.path = dbPath;
            Database db(c);
            QVERIFY(db.open());
            // a refused number changed nothing
            QCOMPARE(
                stored(db,
                       QStringLiteral(R"(SELECT shop_name || '/' || shop_bizno || '/' || shop_uptae || '/' ||
                                                     shop_jongmok FROM "Tshop_setup")"),
                       {}),
                QStringLiteral("벨모라/1248100998/도소매/식품"));
            QCOMPARE(count(db, QStringLiteral(R"(SELECT COUNT(*) FROM "goods")")), 30);
        }

        // A failed connection names the server but never the password.
        writeIni(QStringLiteral("[SERVER_IP]\nIP=127.0.0.1\n[DATABASE]\nDriver=QPSQL\nPort=1\nUser="
                                "dba\nPassword=Sup3r-Secret\n"));
        // The settings now point at port 1 of the local machine, so that connecting fails and the
        // error text can be searched. Both outputs are looked through, since a leak into either
        // would count.
        r = run({QStringLiteral("init")});
        QCOMPARE(r.code, 1);
        QVERIFY(!r.err.isEmpty());
        QVERIFY(!r.err.contains(QStringLiteral("Sup3r-Secret")));
        QVERIFY(!r.out.contains(QStringLiteral("Sup3r-Secret")));
    }
};

// Runs the tests on a QCoreApplication, so no display is needed. The .moc file has to be included
// after the class, because a class with Q_OBJECT in a .cpp file gets its generated code that way.
QTEST_GUILESS_MAIN(TestAdmin)
#include "test_admin.moc"
