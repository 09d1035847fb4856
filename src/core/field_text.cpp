/*
 * Measures text in bytes of code page 949 and turns a broken field rule into a message for the
 * user. FieldProblem looks at the characters first and the length second, so Hangul in a digits
 * field is reported as such even when the text is also too long. Lengths come from one pass of the
 * encoder, or character by character when that pass fails. No state is kept between calls.
 */
#include "core/field_text.h"

#include "core/code_page.h"

#include <QList>

namespace velmora {

namespace {

qsizetype charBytes(const QString& text, qsizetype at, qsizetype len)
{
    QStringEncoder enc(kWireCodePage, QStringEncoder::Flag::Stateless);
    const QByteArray bytes = enc.encode(QStringView(text).mid(at, len));
    // What cannot be encoded counts two bytes per UTF-16 unit.
    return enc.hasError() ? 2 * len : bytes.size();
}

bool isHangul(char32_t c)
{
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F) || (c >= 0xA960 && c <= 0xA97F) ||
           (c >= 0xAC00 && c <= 0xD7FF);
}

bool allowed(FieldChars chars, char32_t c)
{
    // Only the ASCII ranges match, so full-width digits and letters are refused.
    const bool digit = c >= '0' && c <= '9';
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    switch (chars) {
    case FieldChars::Any:
        return true;
    case FieldChars::Id:
        return digit || letter || c == '.' || c == '_' || c == '-' || c == '@';
    case FieldChars::Digits:
        return digit;
    case FieldChars::Password:
        return c > 0x20 && c < 0x7F && c != '|' && c != '^' && c != '$';
    }
    return false;
}

} // namespace

qsizetype Cp949Length(const QString& text)
{
    QStringEncoder enc(kWireCodePage, QStringEncoder::Flag::Stateless);
    if (!enc.isValid())
        return text.toUtf8().size(); // no code page: the stricter count
    const QByteArray bytes = enc.encode(text);
    if (!enc.hasError())
        return bytes.size();
    // One bad character spoils the count of the whole pass, so each is measured alone. A surrogate
    // pair is kept together, as half of it could not be encoded.
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype len = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        n += charBytes(text, i, len);
        i += len;
    }
    return n;
}

QString Cp949Left(const QString& text, qsizetype maxBytes)
{
    qsizetype used = 0;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype len = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        // ASCII is one byte, which spares making an encoder for it. With a limit of 4, "가a나" uses
        // 2, then 3, and the next 2 would make 5, so "가a" is returned.
        const qsizetype b = text.at(i).unicode() < 0x80 ? 1 : charBytes(text, i, len);
        if (used + b > maxBytes)
            return text.left(i);
        used += b;
        i += len;
    }
    return text;
}

QString FieldLimitText(int maxBytes)
{
    // Integer division rounds down: 15 bytes hold 7 Hangul syllables.
    return QStringLiteral("%1바이트(한글 %2자)").arg(maxBytes).arg(maxBytes / 2);
}

QString FieldProblem(const FieldRule& rule, const QString& text)
{
    if (rule.chars != FieldChars::Any) {
        for (const char32_t c : text.toUcs4()) {
            if (allowed(rule.chars, c))
                continue;
            // Hangul gets its own message, which tells the user to switch the input mode.
            if (isHangul(c))
                return QStringLiteral(
                           "[%1] 칸에는 한글을 쓸 수 없습니다 (\"%2\"). 영문 입력 상태로 바꿔 다시 "
                           "입력하세요.")
                    .arg(rule.label, QString::fromUcs4(&c, 1));
            const QString what = rule.chars == FieldChars::Digits ? QStringLiteral("숫자만")
                                 : rule.chars == FieldChars::Id
                                     ? QStringLiteral("영문자, 숫자와 . _ - @만")
                                     : QStringLiteral("영문자, 숫자와 기호(| ^ $ 제외)만");
            return QStringLiteral("[%1] 칸에는 %2 쓸 수 있습니다 (\"%3\").")
                .arg(rule.label, what, QString::fromUcs4(&c, 1));
        }
    }
    if (rule.maxBytes > 0) {
        const qsizetype n = Cp949Length(text);
        if (n > rule.maxBytes) {
            if (rule.chars == FieldChars::Any)
                return QStringLiteral("[%1] 칸은 %2까지 입력할 수 있습니다 (지금 %3바이트).")
                    .arg(rule.label, FieldLimitText(rule.maxBytes))
                    .arg(n);
            // Only ASCII passed the check above, so here bytes and characters are the same number.
            return QStringLiteral("[%1] 칸은 %2자까지 입력할 수 있습니다 (지금 %3자).")
                .arg(rule.label)
                .arg(rule.maxBytes)
                .arg(n);
        }
    }
    return {};
}

QString FieldProblem(std::initializer_list<std::pair<FieldRule, QString>> fields)
{
    // The order of the pairs decides which problem is told first.
    for (const auto& [rule, text] : fields)
        if (QString p = FieldProblem(rule, text); !p.isEmpty())
            return p;
    return {};
}

} // namespace velmora
