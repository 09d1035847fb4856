#pragma once
// Expected receipt bytes written out by hand: the Hangul syllables the sheets use with
// their Windows code page 949 codes, and the sheet of the shared fixture order.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QTest>

namespace velmora::test {

// ASCII passes through; every other character must be in the table.
inline QByteArray cp949(const QString& text)
{
    static const QHash<QChar, QByteArray> codes{
        {u'가', "\xB0\xA1"}, {u'강', "\xB0\xAD"}, {u'결', "\xB0\xE1"}, {u'계', "\xB0\xE8"},
        {u'고', "\xB0\xED"}, {u'구', "\xB1\xB8"}, {u'금', "\xB1\xDD"}, {u'깡', "\xB1\xF8"},
        {u'남', "\xB3\xB2"}, {u'단', "\xB4\xDC"}, {u'대', "\xB4\xEB"}, {u'동', "\xB5\xBF"},
        {u'똠', "\x8C\x63"}, {u'라', "\xB6\xF3"}, {u'량', "\xB7\xAE"}, {u'리', "\xB8\xAE"},
        {u'매', "\xB8\xC5"}, {u'면', "\xB8\xE9"}, {u'명', "\xB8\xED"}, {u'문', "\xB9\xAE"},
        {u'미', "\xB9\xCC"}, {u'반', "\xB9\xDD"}, {u'번', "\xB9\xF8"}, {u'북', "\xBA\xCF"},
        {u'뷁', "\x94\xEE"}, {u'빛', "\xBA\xFB"}, {u'산', "\xBB\xEA"}, {u'삼', "\xBB\xEF"},
        {u'상', "\xBB\xF3"}, {u'새', "\xBB\xF5"}, {u'서', "\xBC\xAD"}, {u'세', "\xBC\xBC"},
        {u'소', "\xBC\xD2"}, {u'수', "\xBC\xF6"}, {u'시', "\xBD\xC3"}, {u'신', "\xBD\xC5"},
        {u'아', "\xBE\xC6"}, {u'액', "\xBE\xD7"}, {u'역', "\xBF\xAA"}, {u'우', "\xBF\xEC"},
        {u'울', "\xBF\xEF"}, {u'인', "\xC0\xCE"}, {u'일', "\xC0\xCF"}, {u'입', "\xC0\xD4"},
        {u'자', "\xC0\xDA"}, {u'잔', "\xC0\xDC"}, {u'재', "\xC0\xE7"}, {u'전', "\xC0\xFC"},
        {u'접', "\xC1\xA2"}, {u'제', "\xC1\xA6"}, {u'종', "\xC1\xBE"}, {u'주', "\xC1\xD6"},
        {u'처', "\xC3\xB3"}, {u'최', "\xC3\xD6"}, {u'침', "\xC4\xA7"}, {u'트', "\xC6\xAE"},
        {u'파', "\xC6\xC4"}, {u'판', "\xC6\xC7"}, {u'품', "\xC7\xB0"}, {u'한', "\xC7\xD1"},
        {u'합', "\xC7\xD5"}, {u'현', "\xC7\xF6"}, {u'호', "\xC8\xA3"}, {u'화', "\xC8\xAD"},
        {u'확', "\xC8\xAE"}, {u'회', "\xC8\xB8"}};
    QByteArray out;
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            out += char(c.unicode());
            continue;
        }
        const auto it = codes.constFind(c);
        if (it == codes.constEnd()) {
            qWarning("no code written out for %s", qPrintable(QString(c)));
            return {};
        }
        out += *it;
    }
    return out;
}

// Text lines, each followed by a line feed.
inline QList<QByteArray> textLines(const QStringList& lines)
{
    QList<QByteArray> out;
    for (const QString& l : lines)
        out << cp949(l) + '\n';
    return out;
}

inline const QByteArray kFeedAndCut("\x1B\x64\x04\x1B\x69", 5);
inline QByteArray barcodeLine(const char* code)
{
    return QByteArray("\x1D\x68\x32\x1D\x6B\x02", 6) + code + '\n';
}
inline const QString kDashes = QStringLiteral("------------------------------------------");

// The open order of the shared fixture: partner 7 한빛상회, order 20240105 / 12 at
// 09:30:15, two lines (25 pieces of 신라면 at 1,200 with 12 per case and 6 per inner
// pack; 3 pieces of 똠뷁가 at 500 without packs), receivable 10,000, extra lines 0.
inline QList<QByteArray> fixtureOpenOrderSheet()
{
    QList<QByteArray> s = textLines({
        QStringLiteral("             *    주문서    *"),
        QStringLiteral("             ----------------"),
        QStringLiteral("주문일자 : 2024-01-05 09:30:15"),
        QStringLiteral("상    호 : 한빛상회"),
        QStringLiteral("전화번호 : 02-555-0101"),
        QStringLiteral("주    소 : 서울시 강남구 역삼동 "),
        QStringLiteral("상세주소 : 12-3 아파트 101호"),
        kDashes,
        QStringLiteral("번 호 품 명"),
        QStringLiteral("      수 량             단  가     금  액 "),
        kDashes,
        QStringLiteral("1     신라면"),
        QStringLiteral("        2B,  0A,   1E    1,200      30,000"),
        QStringLiteral("2     똠뷁가"),
        QStringLiteral("        0B,  0A,   3E      500       1,500"),
        kDashes,
        QStringLiteral("                주문금액 :          31,500"),
        QStringLiteral("              현재미수액 :          10,000"),
        kDashes,
        QStringLiteral("                미수합계 :          41,500"),
        kDashes,
    });
    s << barcodeLine("2024010500012");
    s << cp949(QStringLiteral("주문번호:2024010500012")) + '\n';
    s << kFeedAndCut;
    return s;
}

inline QByteArray joined(const QList<QByteArray>& lines)
{
    QByteArray all;
    for (const QByteArray& l : lines)
        all += l;
    return all;
}

} // namespace velmora::test
