/*
 * Pins how loosely typed text turns into numbers, and how numbers, dates and cut pieces come out
 * as text. The slots with a _data partner run once for each row that partner adds, fetching the
 * columns by name; the others compare literal pairs directly. Malformed text yields zero, an empty
 * text or the caller's default, while a number outside the target type throws.
 */
#include "core/text.h"

#include <QTest>

using namespace velmora;

class TestText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void textToInt_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<int>("out");
        QTest::newRow("thousands") << "1,200" << 1200;
        // The fraction is cut toward zero; rounding down would give -4.
        QTest::newRow("fraction") << "-3.7" << -3;
        QTest::newRow("letters") << "abc" << 0;
        QTest::newRow("lone minus") << "-" << 0;
        // A second dot spoils the whole text, so the result is 0 and not the leading 1.
        QTest::newRow("two dots") << "1.2.3" << 0;
        // A minus counts as a sign only in front; here it is dropped and the digits around it join
        // to 123.
        QTest::newRow("inner minus") << "12-3" << 123;
        QTest::newRow("blanks") << "  42 " << 42;
        QTest::newRow("digit then letter") << "3a" << 3;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("lone dot") << "." << 0;
        QTest::newRow("minus dot") << "-." << 0;
        // The minus follows another character, so it is lost as in "12-3" and the result is
        // positive.
        QTest::newRow("won sign") << "₩-5" << 5;
    }
    void textToInt()
    {
        QFETCH(QString, in);
        QFETCH(int, out);
        QCOMPARE(TextToInt(in), out);
    }

    void textToIntRange()
    {
        // One above the largest int: the call must throw, not wrap to a negative number.
        QVERIFY_THROWS_EXCEPTION(NumberRangeError, TextToInt(QStringLiteral("2147483648")));
        // Written as a subtraction because 2147483648 does not fit in an int, and QCOMPARE wants
        // the same type on both sides.
        QCOMPARE(TextToInt(QStringLiteral("-2147483648")), -2147483647 - 1);
        QCOMPARE(TextToInt64(QStringLiteral("9,000,000,000")), Q_INT64_C(9000000000));
    }

    void cleaners_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("integer");
        QTest::addColumn<QString>("intOr");
        // The three results differ on a fraction: the number keeps its dot, the integer text drops
        // the dot but keeps the digits behind it (123450), and IntTextOr cuts at the dot (1234).
        QTest::newRow("plain") << "1,234.50" << "1234.50" << "123450" << "1234";
        QTest::newRow("neg") << " -7.9 " << "-7.9" << "-79" << "-7";
        QTest::newRow("lone minus") << "-" << "-" << "" << "d";
        // Two dots empty the number text, but the integer text just loses them.
        QTest::newRow("dots") << "1.2.3" << "" << "123" << "d";
        // With no digit between the minus and the dot there is no whole part, so IntTextOr falls
        // back to "d".
        QTest::newRow("minus dot digits") << "-.5" << "-.5" << "-5" << "d";
    }
    void cleaners()
    {
        QFETCH(QString, in);
        QFETCH(QString, number);
        QFETCH(QString, integer);
        QFETCH(QString, intOr);
        QCOMPARE(CleanNumberText(in), number);
        QCOMPARE(CleanIntegerText(in), integer);
        QCOMPARE(IntTextOr(in, QStringLiteral("d")), intOr);
    }

    void textToFloat()
    {
        QCOMPARE(TextToFloat(QStringLiteral("3.14159"), 2), 3.14);
        // Places beyond the requested count are cut, not rounded: 2.999 to one place is 2.9, not
        // 3.0.
        QCOMPARE(TextToFloat(QStringLiteral("2.999"), 1), 2.9);
        QCOMPARE(TextToFloat(QStringLiteral("x"), 2), 0.0);
        QCOMPARE(TextToFloat(QStringLiteral("-1.99"), 0), -1.0);
    }

    void formatThousands_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("millions") << "1234567" << "1,234,567";
        QTest::newRow("negative fraction") << "-1234.50" << "-1,234.50";
        QTest::newRow("empty") << "" << "0";
        QTest::newRow("small") << "999" << "999";
        QTest::newRow("leading zeros") << "0012345" << "12,345";
        QTest::newRow("letters") << "12a34" << "1,234";
        // The largest signed 64-bit value; a detour through double would lose its last digits.
        QTest::newRow("64-bit") << "9223372036854775807" << "9,223,372,036,854,775,807";
    }
    void formatThousands()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(FormatThousands(in), out);
    }

    void cutting()
    {
        QCOMPARE(TextBefore(QStringLiteral("N:사용안함")), QStringLiteral("N"));
        QCOMPARE(TextAfter(QStringLiteral("N:사용안함")), QStringLiteral("사용안함"));
        // Without a separator both halves return the whole text, so the result alone does not tell
        // a caller whether one was found.
        QCOMPARE(TextBefore(QStringLiteral("전체")), QStringLiteral("전체"));
        QCOMPARE(TextAfter(QStringLiteral("전체")), QStringLiteral("전체"));
        QCOMPARE(TextBefore(QStringLiteral(":x")), QString());
        QCOMPARE(TextAfter(QStringLiteral(":")), QString());
        // The cut is at the first separator and the piece is trimmed; the second colon stays, with
        // its blanks.
        QCOMPARE(TextAfter(QStringLiteral(" 3 : 서울 : 강남 ")), QStringLiteral("서울 : 강남"));
        QCOMPARE(TextBefore(QStringLiteral("a|b"), QStringLiteral("|")), QStringLiteral("a"));
        QCOMPARE(TrimLeftChar(QStringLiteral("000120"), u'0'), QStringLiteral("120"));
        QCOMPARE(TrimRightChar(QStringLiteral("12000"), u'0'), QStringLiteral("12"));
    }

    void dateTimeAndPad()
    {
        QCOMPARE(FormatDateText(QStringLiteral("20110101"), QStringLiteral("-")), QStringLiteral("2011-01-01"));
        // Seven digits are neither a year and month (6) nor a full date (8), so the result is
        // empty.
        QCOMPARE(FormatDateText(QStringLiteral("2011010"), QStringLiteral("-")), QString());
        QCOMPARE(FormatDateText(QStringLiteral("201101"), QStringLiteral(".")), QStringLiteral("2011.01"));
        // Separators already in the text are replaced, not kept beside the new ones.
        QCOMPARE(FormatDateText(QStringLiteral("2011-01-01"), QStringLiteral("/")), QStringLiteral("2011/01/01"));
        QCOMPARE(FormatTimeText(QStringLiteral("093005"), QStringLiteral(":")), QStringLiteral("09:30:05"));
        QCOMPARE(FormatTimeText(QStringLiteral("0930"), QStringLiteral(":")), QStringLiteral("09:30"));
        QCOMPARE(FormatTimeText(QStringLiteral("93"), QStringLiteral(":")), QString());
        QCOMPARE(PadLeft(QStringLiteral("7"), QStringLiteral("0"), 5), QStringLiteral("00007"));
        // The width is a minimum: a longer text comes back whole.
        QCOMPARE(PadLeft(QStringLiteral("123456"), QStringLiteral("0"), 5), QStringLiteral("123456"));
    }

    void localIpList()
    {
        const QString ips = LocalIpList();
        // The addresses depend on the machine, so only the shape is checked: nothing at all, or a
        // list that ends in a blank.
        QVERIFY(ips.isEmpty() || ips.endsWith(u' '));
    }
};

QTEST_GUILESS_MAIN(TestText)
#include "test_text.moc"
