/*
 * Turns loosely typed text into plain number strings, integers, doubles and display forms. Two
 * cleaners do the groundwork: they keep ASCII digits and a leading minus and drop letters, commas
 * and blanks instead of failing. The readers cut the fraction or choose a default on top of them
 * and then convert, with NumberRangeError for a whole number that does not fit. ReadTypedNumber
 * goes its own way and refuses what the cleaners would drop.
 */
#include "core/text.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QRegularExpression>
#include <limits>

namespace velmora {

namespace {

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

QString trimmedBlanks(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && (isBlank(s[b]) || s[b] == u'\r' || s[b] == u'\n'))
        ++b;
    while (e > b && (isBlank(s[e - 1]) || s[e - 1] == u'\r' || s[e - 1] == u'\n'))
        --e;
    return s.mid(b, e - b);
}

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

} // namespace

// "1,234.5kg" becomes "1234.5". Text with two dots, such as "1.2.3", has no single reading and
// gives empty; a lone "-" comes back as it is, so callers have to expect it.
QString CleanNumberText(const QString& s)
{
    const QString t = trimmedBlanks(s);
    QString r;
    r.reserve(t.size());
    if (!t.isEmpty() && t[0] == u'-')
        r += u'-';
    int dots = 0;
    for (QChar c : t) {
        if (isAsciiDigit(c))
            r += c;
        else if (c == u'.') {
            r += c;
            ++dots;
        }
    }
    if (r == u"." || r == u"-." || dots > 1)
        return {};
    return r;
}

// The dot is dropped like a letter, so "12.5" would read as "125"; IntTextOr therefore cuts the
// fraction off first.
QString CleanIntegerText(const QString& s)
{
    const QString t = trimmedBlanks(s);
    QString r;
    r.reserve(t.size());
    if (!t.isEmpty() && t[0] == u'-')
        r += u'-';
    for (QChar c : t)
        if (isAsciiDigit(c))
            r += c;
    if (r == u"-")
        return {};
    return r;
}

QString IntegerPartText(const QString& s)
{
    const QString n = CleanNumberText(s);
    const qsizetype dot = n.indexOf(u'.');
    return dot < 0 ? n : n.left(dot);
}

QString IntTextOr(const QString& s, const QString& d)
{
    const QString r = CleanIntegerText(IntegerPartText(s));
    return r.isEmpty() ? d : r;
}

QString NumberTextOr(const QString& s, const QString& d)
{
    const QString r = CleanNumberText(s);
    return r.isEmpty() ? d : r;
}

// "1,234.9" gives 1234, without rounding. Text with no digits gives 0, so a 0 does not prove that
// a number was typed; a value beyond 64 bits throws.
qint64 TextToInt64(const QString& s)
{
    const QString t = IntTextOr(s, QStringLiteral("0"));
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    if (!ok)
        throw NumberRangeError("number out of range: " + t.toStdString());
    return v;
}

int TextToInt(const QString& s)
{
    const qint64 v = TextToInt64(s);
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        throw NumberRangeError("number out of 32-bit range");
    return static_cast<int>(v);
}

TypedNumber ReadTypedNumber(const QString& s)
{
    // Commas must split exact groups of three: "1,234" and "1234" pass, "12,34" does not.
    static const QRegularExpression shape(QStringLiteral("^-?(\\d+|\\d{1,3}(,\\d{3})+)$"));
    const QString t = s.trimmed();
    if (t.isEmpty())
        return {};
    if (!shape.match(t).hasMatch())
        return {TypedNumber::Kind::NotANumber};
    bool ok = false;
    const qint64 v = QString(t).remove(u',').toLongLong(&ok);
    // The shape has already been checked, so only overflow can fail here.
    if (!ok)
        return {TypedNumber::Kind::TooLarge};
    return {TypedNumber::Kind::Number, v};
}

double TextToFloat(const QString& s, int k)
{
    QString t = NumberTextOr(s, QStringLiteral("0"));
    const qsizetype dot = t.indexOf(u'.');
    // Decimals are cut, not rounded: "3.149" with k = 2 has its dot at 1 and keeps 4 characters,
    // "3.14". With k of 0 or less the dot goes too.
    if (dot >= 0)
        t.truncate(k > 0 ? std::min(t.size(), dot + 1 + k) : dot);
    // "-" alone or "." endings read as zero / whole numbers through toDouble
    if (t == u"-")
        return 0.0;
    return t.toDouble();
}

QString FormatThousands(const QString& s)
{
    QString intPart, rest;
    if (!s.contains(u'.')) {
        intPart = IntTextOr(s, QStringLiteral("0"));
    } else {
        const QString n = NumberTextOr(s, QStringLiteral("0"));
        const qsizetype dot = n.indexOf(u'.');
        intPart = dot < 0 ? n : n.left(dot);
        rest = dot < 0 ? QString() : n.mid(dot);
    }
    bool negative = intPart.startsWith(u'-');
    QString digits = negative ? intPart.mid(1) : intPart;
    // "#,##0" drops leading zeros but keeps a single one
    while (digits.size() > 1 && digits[0] == u'0')
        digits.remove(0, 1);
    if (digits.isEmpty())
        digits = QStringLiteral("0");
    if (digits == u"0")
        negative = false; // the integer part -0 is written 0, as "#,##0" does
    QString grouped;
    grouped.reserve(digits.size() + digits.size() / 3 + 1);
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A comma goes in where the digits left are a multiple of three: of 7 digits, before
        // indexes 1 and 4, as in 1,234,567.
        if (i > 0 && (n - i) % 3 == 0)
            grouped += u',';
        grouped += digits[i];
    }
    return (negative ? QStringLiteral("-") : QString()) + grouped + rest;
}

QString TrimLeftChar(const QString& s, QChar c)
{
    qsizetype i = 0;
    while (i < s.size() && s[i] == c)
        ++i;
    return s.mid(i);
}

QString TrimRightChar(const QString& s, QChar c)
{
    qsizetype e = s.size();
    while (e > 0 && s[e - 1] == c)
        --e;
    return s.left(e);
}

// Without a separator the whole text comes back, trimmed, here and in TextAfter. Only the first
// one counts: "a:b:c" gives "a" here and "b:c" there.
QString TextBefore(const QString& s, const QString& separator)
{
    if (s.isEmpty() || s.startsWith(separator))
        return {};
    const qsizetype p = s.indexOf(separator);
    return trimmedBlanks(p < 0 ? s : s.left(p));
}

QString TextAfter(const QString& s, const QString& separator)
{
    if (s.isEmpty() || s == separator)
        return {};
    const qsizetype p = s.indexOf(separator);
    return trimmedBlanks(p < 0 ? s : s.mid(p + separator.size()));
}

// Separators already in the text are cleaned away first, so "2024.01.31" and "20240131" are the
// same 8 digits; 6 digits give year and month. Only the length is checked, not the calendar.
QString FormatDateText(const QString& s, const QString& separator)
{
    const QString d = CleanIntegerText(s);
    if (d.size() == 8 && !d.startsWith(u'-'))
        return d.left(4) + separator + d.mid(4, 2) + separator + d.mid(6, 2);
    if (d.size() == 6 && !d.startsWith(u'-'))
        return d.left(4) + separator + d.mid(4, 2);
    return {};
}

QString FormatTimeText(const QString& s, const QString& separator)
{
    const QString d = CleanIntegerText(s);
    if (d.size() == 6 && !d.startsWith(u'-'))
        return d.left(2) + separator + d.mid(2, 2) + separator + d.mid(4, 2);
    if (d.size() == 4 && !d.startsWith(u'-'))
        return d.left(2) + separator + d.mid(2, 2);
    return {};
}

// `fill` is repeated once per missing place, so one character gives exactly n: "7" with "0" and 3
// is "007". Longer text is not cut.
QString PadLeft(const QString& s, const QString& fill, int n)
{
    if (s.size() >= n || fill.isEmpty())
        return s;
    return fill.repeated(n - s.size()) + s;
}

QString LocalIpList()
{
    // The lookup blocks the calling thread until it is answered or fails.
    const QHostInfo info = QHostInfo::fromName(QHostInfo::localHostName());
    if (info.error() != QHostInfo::NoError)
        return {};
    QString r;
    for (const QHostAddress& a : info.addresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            r += a.toString() + u' ';
    return r;
}

} // namespace velmora
