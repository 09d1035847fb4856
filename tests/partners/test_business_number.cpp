/*
 * Checks business numbers from the bare check digit rule up to the places that store them. The
 * first test runs a table of inputs through the helper functions; the others go through the member
 * form, the schema migration and the CSV import. In all three the number must end up as digits
 * without dashes, an empty one is accepted, and the form and the import refuse a wrong check digit
 * before anything is stored.
 */
#include "admin/csv_import.h"
#include "core/business_number.h"
#include "core/schema.h"
#include "partners/member_form_window.h"
#include "partners/partner_fixture.h"

#include <QLineEdit>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

class TestBusinessNumber : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void checkDigit_data()
    {
        // typed is the raw input, valid the expected verdict, and shown the expected display form,
        // which is compared for invalid numbers too.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("shown");
        // 1·1 + 2·3 + 3·7 + 4·1 + 5·3 + 6·7 + 7·1 + 8·3 + 9·5 = 165, + 45 ÷ 10 = 169 → 10 − 9 = 1.
        QTest::newRow("1234567891") << "1234567891" << true << "123-45-67891";
        // The first nine digits are unchanged, so the check digit must still be 1 and the final 0
        // is wrong. The dashes appear all the same, because formatting does not depend on
        // validity.
        QTest::newRow("last digit off") << "1234567890" << false << "123-45-67890";
        // 2+6+0+8+3+42+2+15+5 = 83, + 5 ÷ 10 = 0 → 10 − 3 = 7.
        QTest::newRow("220-81-62517 with dashes") << "220-81-62517" << true << "220-81-62517";
        QTest::newRow("220-81-62518") << "220-81-62518" << false << "220-81-62518";
        // 1+6+28+8+3+0+0+27+45 = 118, + 45 ÷ 10 = 4 → 122 → 10 − 2 = 8.
        QTest::newRow("124-81-00998") << "1248100998" << true << "124-81-00998";
        // A remainder of 0 gives check digit 0: 0·… = 0 → (10 − 0) mod 10 = 0.
        QTest::newRow("all zeros") << "0000000000" << true << "000-00-00000";
        // Dashes are inserted only at a length of ten; nine or eleven digits are shown as typed.
        QTest::newRow("nine digits") << "123456789" << false << "123456789";
        QTest::newRow("eleven digits") << "12345678911" << false << "12345678911";
        // The letter is kept rather than dropped, so these ten characters are neither valid nor
        // given dashes.
        QTest::newRow("letters") << "12345678a1" << false << "12345678a1";
    }
    void checkDigit()
    {
        QFETCH(QString, typed);
        QFETCH(bool, valid);
        QFETCH(QString, shown);
        const QString digits = BusinessNumberDigits(typed);
        QCOMPARE(BusinessNumberValid(digits), valid);
        QCOMPARE(FormatBusinessNumber(digits), shown);
        // This one takes the typed text, dashes included, and its message is empty exactly when
        // the number is valid. Blank input is tested separately below.
        QCOMPARE(BusinessNumberProblem(typed).isEmpty(), valid);
    }

    void emptyAllowedWrongRefused()
    {
        // Blanks alone count as no number given, which is allowed.
        QVERIFY(BusinessNumberProblem(QStringLiteral("  ")).isEmpty());
        PartnerFixture f;
        Tmemberformf form(f.station, nullptr, 0);
        form.FormShow();
        // The other fields get usable values so that the number alone decides: the same form saves
        // below once only txtincome1 has changed.
        form.txtid->setText(QStringLiteral("abcd"));
        form.txtpass->setText(QStringLiteral("pw1234"));
        form.txtname->setText(QStringLiteral("홍길동"));
        form.txtcompany->setText(QStringLiteral("한빛상회"));
        form.txttel1->setText(QStringLiteral("0211"));
        form.txtincome1->setText(QStringLiteral("1234567890"));
        form.btnokClick();
        QCOMPARE(f.dialogs.shown.size(), 1);
        QCOMPARE(f.dialogs.shown[0].caption, QStringLiteral("사업자번호 확인"));
        QCOMPARE(f.dialogs.shown[0].text, QStringLiteral("사업자번호가 올바르지 않습니다. (검증번호 오류)"));
        QCOMPARE(f.value(QStringLiteral(R"(SELECT COUNT(*) FROM "member")")), QStringLiteral("0"));
        form.txtincome1->setText(QStringLiteral("1234567891"));
        form.btnokClick();
        // Still one dialog, the earlier refusal: a successful save adds none.
        QCOMPARE(f.dialogs.shown.size(), 1);
        QCOMPARE(f.value(QStringLiteral(R"(SELECT user_income FROM "member")")),
                 QStringLiteral("1234567891"));
    }

    // Numbers stored with their dashes before the check came are kept as their digits.
    void migrationKeepsTheDigits()
    {
        PartnerFixture f;
        // Back to before that migration; the later ones run again, so what they add goes too.
        f.db.ExecCommand(QStringLiteral(R"(DELETE FROM "schema_version" WHERE version >= 13)"));
        f.db.ExecCommand(QStringLiteral(R"(ALTER TABLE "Tshop_setup" DROP COLUMN shop_uptae)"));
        f.db.ExecCommand(QStringLiteral(R"(ALTER TABLE "Tshop_setup" DROP COLUMN shop_jongmok)"));
        f.db.ExecCommand(QStringLiteral(R"(DROP TABLE "price_edit_undo")"));
        f.db.ExecCommand(QStringLiteral(R"(ALTER TABLE "sale_detail_tmp" DROP COLUMN discount_price)"));
        f.db.ExecCommand(QStringLiteral(R"(ALTER TABLE "sale_detail" DROP COLUMN discount_price)"));
        // Three cases: dashes to strip, plain digits to leave alone, and an empty value that must
        // stay empty.
        f.db.ExecCommand(QStringLiteral(R"(INSERT INTO "member" (member_srl, user_tel, user_income)
                                           VALUES (1, '0211', '220-81-62517'), (2, '0212', '1248100998'),
                                                  (3, '0213', ''))"));
        QCOMPARE(migrateSchema(f.db), latestSchemaVersion());
        QCOMPARE(f.value(QStringLiteral(R"(SELECT user_income FROM "member" WHERE member_srl = 1)")),
                 QStringLiteral("2208162517"));
        QCOMPARE(f.value(QStringLiteral(R"(SELECT user_income FROM "member" WHERE member_srl = 2)")),
                 QStringLiteral("1248100998"));
        // QString() compares equal to an empty string, so this check does not tell a null result
        // from an empty one.
        QCOMPARE(f.value(QStringLiteral(R"(SELECT user_income FROM "member" WHERE member_srl = 3)")),
                 QString());
    }

    void importChecksTheColumn()
    {
        PartnerFixture f;
        const QByteArray bad =
            "user_id,user_password,user_name,user_tel,user_company,user_type,user_level,user_income\n"
            "abcd,pw1234,홍길동,0211,한빛상회,2,75,220-81-62517\n"
            "efgh,pw1234,김철수,0212,두리상회,2,75,2208162518\n";
        ImportResult r = importCsv(f.db, ImportKind::Partners, bad);
        QCOMPARE(r.problems.size(), 1);
        QCOMPARE(r.problems[0].line, 3);
        QVERIFY2(r.problems[0].reason.contains(QStringLiteral("사업자번호가 올바르지 않습니다")),
                 qPrintable(r.problems[0].reason));
        // The valid first row is not stored either: one bad row stops the whole import.
        QCOMPARE(f.value(QStringLiteral(R"(SELECT COUNT(*) FROM "member")")), QStringLiteral("0"));

        const QByteArray good =
            "user_id,user_password,user_name,user_tel,user_company,user_type,user_level,user_income\n"
            "abcd,pw1234,홍길동,0211,한빛상회,2,75,220-81-62517\n"
            "efgh,pw1234,김철수,0212,두리상회,2,75,\n";
        r = importCsv(f.db, ImportKind::Partners, good);
        QVERIFY(r.problems.isEmpty());
        // The import strips the dashes, giving the same stored form as the migration.
        QCOMPARE(f.value(QStringLiteral(R"(SELECT user_income FROM "member" WHERE user_id = 'abcd')")),
                 QStringLiteral("2208162517"));
        QCOMPARE(f.value(QStringLiteral(R"(SELECT user_income FROM "member" WHERE user_id = 'efgh')")),
                 QString());
    }
};

QTEST_MAIN(TestBusinessNumber)
#include "test_business_number.moc"
