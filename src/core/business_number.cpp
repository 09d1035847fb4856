/*
 * Turns typed business numbers into bare digits, verifies or appends the check digit, and formats
 * them for display. Each caller of the check digit calculation tests the digit count first,
 * because the calculation indexes fixed positions. Text of the wrong shape comes back trimmed or
 * unchanged, so the message routine can still judge it.
 */
#include "core/business_number.h"

#include <QRegularExpression>

namespace velmora {

QString BusinessNumberDigits(const QString& typed)
{
    // Each dash is optional on its own, so 123-4567890 passes too.
    static const QRegularExpression shape(QStringLiteral("^\\d{3}-?\\d{2}-?\\d{5}$"));
    const QString t = typed.trimmed();
    return shape.match(t).hasMatch() ? QString(t).remove(u'-') : t;
}

namespace {

int checkDigit(const QString& digits)
{
    static const int weights[9] = {1, 3, 7, 1, 3, 7, 1, 3, 5};
    int sum = 0;
    for (int i = 0; i < 9; ++i)
        sum += digits.at(i).digitValue() * weights[i];
    // Multiplies before dividing: a ninth digit of 9 gives 45 / 10 = 4.
    sum += digits.at(8).digitValue() * 5 / 10;
    // 123456789 sums to 165 + 4 = 169, giving 1; the outer remainder turns 10 into 0.
    return (10 - sum % 10) % 10;
}

} // namespace

bool BusinessNumberValid(const QString& digits)
{
    static const QRegularExpression ten(QStringLiteral("^\\d{10}$"));
    return ten.match(digits).hasMatch() && checkDigit(digits) == digits.at(9).digitValue();
}

QString WithCheckDigit(const QString& nineDigits)
{
    static const QRegularExpression nine(QStringLiteral("^\\d{9}$"));
    return nine.match(nineDigits).hasMatch() ? nineDigits + QString::number(checkDigit(nineDigits))
                                             : nineDigits;
}

QString FormatBusinessNumber(const QString& digits)
{
    static const QRegularExpression ten(QStringLiteral("^\\d{10}$"));
    const QString d = digits.trimmed();
    if (!ten.match(d).hasMatch())
        return d;
    return d.left(3) + u'-' + d.mid(3, 2) + u'-' + d.mid(5);
}

QString BusinessNumberProblem(const QString& typed)
{
    const QString digits = BusinessNumberDigits(typed);
    // Blanks alone were trimmed to empty, so they count as no number.
    if (digits.isEmpty() || BusinessNumberValid(digits))
        return {};
    static const QRegularExpression ten(QStringLiteral("^\\d{10}$"));
    if (!ten.match(digits).hasMatch())
        return QStringLiteral("사업자번호는 숫자 10자리입니다.");
    return QStringLiteral("사업자번호가 올바르지 않습니다. (검증번호 오류)");
}

} // namespace velmora
