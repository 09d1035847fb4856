// Texts bound for the devices and the receipt printer: what is refused at input, and how
// a stored text with a separator goes out.

#include "core/wire_text.h"

#include <QTest>

using namespace velmora;

class TestWireText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void refusedCharactersAreNamed_data()
    {
        // The reason column holds the complete message, so a change of wording in the checker has
        // to be repeated here.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason"); // empty: accepted
        QTest::newRow("plain Korean") << QStringLiteral("가나상회 (본점) 010-1234") << QString();
        // Code page 949 extends KS X 1001 with the remaining modern syllables, so these must pass
        // although the older set lacks them.
        QTest::newRow("syllables outside KS X 1001") << QStringLiteral("똠뷁갂") << QString();
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("field separator")
            << QStringLiteral("A|B") << QStringLiteral("장치 통신의 구분 문자 \"|\"는 쓸 수 없습니다");
        QTest::newRow("part separator")
            << QStringLiteral("A^B") << QStringLiteral("장치 통신의 구분 문자 \"^\"는 쓸 수 없습니다");
        QTest::newRow("end of message")
            << QStringLiteral("AB$") << QStringLiteral("장치 통신의 구분 문자 \"$\"는 쓸 수 없습니다");
        QTest::newRow("line feed") << QStringLiteral("새우\n깡")
                                   << QStringLiteral("제어 문자 줄바꿈(U+000A)은(는) 쓸 수 없습니다");
        // Carriage return and line feed share one Korean word; the code point in the message tells
        // them apart.
        QTest::newRow("carriage return")
            << QStringLiteral("새우깡\r") << QStringLiteral("제어 문자 줄바꿈(U+000D)은(는) 쓸 수 없습니다");
        QTest::newRow("tab") << QStringLiteral("A\tB")
                             << QStringLiteral("제어 문자 탭(U+0009)은(는) 쓸 수 없습니다");
        // Control characters without a Korean word of their own are named by code point alone.
        QTest::newRow("other below a blank")
            << QStringLiteral("A\x1f") << QStringLiteral("제어 문자 U+001F은(는) 쓸 수 없습니다");
        QTest::newRow("delete") << QStringLiteral("A\x7f")
                                << QStringLiteral("제어 문자 U+007F은(는) 쓸 수 없습니다");
        // The line feed comes first in the text, yet the "|" is reported: separators are looked
        // for before control characters, whatever their position.
        QTest::newRow("separator named before a control")
            << QStringLiteral("A\nB|C") << QStringLiteral("장치 통신의 구분 문자 \"|\"는 쓸 수 없습니다");
        // The emoji takes two QChars, a surrogate pair; the message must quote the pair and not
        // one half of it.
        QTest::newRow("emoji") << QStringLiteral("상회😀")
                               << QStringLiteral("코드 페이지 949로 나타낼 수 없는 글자 \"😀\"가 있습니다");
        QTest::newRow("Hungarian o") << QStringLiteral("Erdős")
                                     << QStringLiteral(
                                            "코드 페이지 949로 나타낼 수 없는 글자 \"ő\"가 있습니다");
    }
    void refusedCharactersAreNamed()
    {
        QFETCH(QString, text);
        QFETCH(QString, reason);
        // For "A\nB|C" the two checks disagree: this one names the "|", while
        // ControlCharacterReason names the line feed. That is why the expected value below also
        // looks for a newline in the text.
        QCOMPARE(WireTextReason(text), reason);
        // Texts that reach no device are refused their control characters only.
        QCOMPARE(ControlCharacterReason(text),
                 reason.startsWith(QStringLiteral("제어 문자")) ? reason
                 : text.contains(u'\n') ? QStringLiteral("제어 문자 줄바꿈(U+000A)은(는) 쓸 수 없습니다")
                                        : QString());
        // The field name is put in front only when there is a reason; an accepted text gives an
        // empty result, not a bare "상호: ".
        QCOMPARE(WireTextProblem(QStringLiteral("상호"), text),
                 reason.isEmpty() ? QString() : QStringLiteral("상호: ") + reason);
    }

    void firstProblemOfSeveralFields()
    {
        // Fields are reported in list order and one at a time: the "$" in the second is named, the
        // emoji in the third is not mentioned.
        QCOMPARE(WireTextProblem({{QStringLiteral("이름"), QStringLiteral("홍길동")},
                                  {QStringLiteral("상호"), QStringLiteral("A$B")},
                                  {QStringLiteral("주소"), QStringLiteral("😀")}}),
                 QStringLiteral("상호: 장치 통신의 구분 문자 \"$\"는 쓸 수 없습니다"));
        QCOMPARE(WireTextProblem({{QStringLiteral("이름"), QStringLiteral("홍길동")}}), QString());
    }

    void storedSeparatorsGoOutAsBlanks()
    {
        QCOMPARE(WireField(QStringLiteral("A|B^C$D")), QStringLiteral("A B C D"));
        // Each refused character becomes one blank, with no merging or trimming: CR and LF leave
        // two, and the two control characters before the final blank make three at the end.
        QCOMPARE(WireField(QStringLiteral("새우\r\n깡\t1\x01\x7f ")), QStringLiteral("새우  깡 1   "));
        QCOMPARE(WireField(QStringLiteral("가나상회")), QStringLiteral("가나상회"));
    }
};

QTEST_GUILESS_MAIN(TestWireText)
#include "test_wire_text.moc"
