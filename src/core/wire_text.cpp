/*
 * Checks texts before they are stored for devices and flattens stored ones for a message.
 * WireTextReason looks for separators, then control characters, then characters the code page
 * lacks; the WireTextProblem forms put a label before its answer. WireField refuses nothing and
 * replaces instead.
 */
#include "core/wire_text.h"

#include "core/code_page.h"

namespace velmora {

namespace {

bool isSeparator(QChar c)
{
    return c == u'|' || c == u'^' || c == u'$';
}

// A line break ends a device's item, and a printer or a grid shows none of these as text.
bool isControl(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7F;
}

QString controlName(QChar c)
{
    // A carriage return gives U+000D: hexadecimal, padded to four places.
    const QString code = QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QChar(u'0')).toUpper();
    switch (c.unicode()) {
    case u'\r':
    case u'\n':
        return QStringLiteral("줄바꿈(%1)").arg(code);
    case u'\t':
        return QStringLiteral("탭(%1)").arg(code);
    default:
        return code;
    }
}

} // namespace

QString ControlCharacterReason(const QString& text)
{
    for (const QChar c : text)
        if (isControl(c))
            return QStringLiteral("제어 문자 %1은(는) 쓸 수 없습니다").arg(controlName(c));
    return {};
}

QString WireTextReason(const QString& text)
{
    // Each check runs over the whole text before the next, so a separator at the end is reported
    // ahead of a tab at the start.
    for (const QChar c : text)
        if (isSeparator(c))
            return QStringLiteral("장치 통신의 구분 문자 \"%1\"는 쓸 수 없습니다").arg(c);
    if (QString reason = ControlCharacterReason(text); !reason.isEmpty())
        return reason;
    QStringEncoder encoder(kWireCodePage, QStringEncoder::Flag::Stateless);
    // Character by character (a surrogate pair is one), so the message names the culprit.
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QStringView ch = QStringView(text).mid(i, n);
        if (ch.front().unicode() >= 0x80) {
            // The encoding runs only when the result is turned into a QByteArray, so hasError
            // means nothing before that. An encoder that could not be set up refuses each
            // character outside ASCII.
            encoder.resetState();
            (void)QByteArray(encoder.encode(ch));
            if (encoder.hasError() || !encoder.isValid())
                return QStringLiteral("코드 페이지 949로 나타낼 수 없는 글자 \"%1\"가 있습니다").arg(ch);
        }
        i += n;
    }
    return {};
}

QString WireTextProblem(const QString& label, const QString& text)
{
    const QString reason = WireTextReason(text);
    return reason.isEmpty() ? QString() : label + QStringLiteral(": ") + reason;
}

QString WireTextProblem(std::initializer_list<std::pair<QString, QString>> fields)
{
    for (const auto& [label, text] : fields)
        if (QString p = WireTextProblem(label, text); !p.isEmpty())
            return p;
    return {};
}

QString WireField(const QString& text)
{
    QString out = text;
    // One blank per character keeps the length.
    for (QChar& c : out)
        if (isSeparator(c) || isControl(c))
            c = u' ';
    return out;
}

} // namespace velmora
