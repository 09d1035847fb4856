#include "goods/goods_text.h"

#include "core/code_page.h"
#include "core/text.h"

#include <QStringEncoder>

namespace velmora {

QByteArray Cp949Bytes(const QString& text)
{
    QStringEncoder enc(kWireCodePage, QStringEncoder::Flag::Stateless);
    return enc.encode(text);
}

Cp949LengthValidator::Cp949LengthValidator(qsizetype maxBytes, QObject* parent)
    : QValidator(parent), m_max(maxBytes)
{
}

QValidator::State Cp949LengthValidator::validate(QString& input, int&) const
{
    return Cp949Length(input) <= m_max ? Acceptable : Invalid;
}

void Cp949LengthValidator::fixup(QString& input) const
{
    input = Cp949Left(input, m_max);
}

qint64 HundredthsFromText(const QString& text)
{
    const QString n = CleanNumberText(text);
    if (n.isEmpty())
        return 0;
    const bool negative = n.startsWith(u'-');
    const QString body = negative ? n.mid(1) : n;
    const qsizetype dot = body.indexOf(u'.');
    const QString whole = dot < 0 ? body : body.left(dot);
    QString frac = dot < 0 ? QString() : body.mid(dot + 1).left(2);
    while (frac.size() < 2)
        frac += u'0';
    bool ok = false;
    const qint64 w = whole.isEmpty() ? 0 : whole.toLongLong(&ok);
    if (!whole.isEmpty() && !ok)
        throw NumberRangeError("rate out of range");
    qint64 v = 0;
    if (__builtin_mul_overflow(w, qint64(100), &v) || __builtin_add_overflow(v, frac.toLongLong(), &v))
        throw NumberRangeError("rate out of range");
    return negative ? -v : v;
}

} // namespace velmora
