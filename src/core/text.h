#pragma once
// Conversion of typed, stored and received texts into numbers and display forms.
// Values travel as text through grids, statements and device messages; these rules
// decide how separators, signs, fractions and letters are read.

#include "core/checked_math.h"

#include <QString>
#include <QStringList>

namespace velmora {

QString CleanNumberText(const QString& s);
QString CleanIntegerText(const QString& s);
QString IntegerPartText(const QString& s);
QString IntTextOr(const QString& s, const QString& d);
QString NumberTextOr(const QString& s, const QString& d);

int TextToInt(const QString& s);
// 64-bit reading for money and quantities; same rules as TextToInt.
qint64 TextToInt64(const QString& s);
double TextToFloat(const QString& s, int k);

// A whole number as staff type it into a number field: blanks around, an optional
// leading minus sign, digits with optional thousands commas. Unlike TextToInt, letters
// or a fraction are not read as digits: the field is refused instead of stored as 0.
struct TypedNumber
{
    enum class Kind { Number, Empty, NotANumber, TooLarge };
    Kind kind = Kind::Empty;
    qint64 value = 0; // 0 unless kind is Number
    bool ok() const { return kind == Kind::Number || kind == Kind::Empty; }
};
TypedNumber ReadTypedNumber(const QString& s);
QString FormatThousands(const QString& s);
inline QString FormatThousands(qint64 v) { return FormatThousands(QString::number(v)); }
QString TrimLeftChar(const QString& s, QChar c);
QString TrimRightChar(const QString& s, QChar c);
QString TextBefore(const QString& s, const QString& separator = QStringLiteral(":"));
QString TextAfter(const QString& s, const QString& separator = QStringLiteral(":"));
QString FormatDateText(const QString& s, const QString& separator);
QString FormatTimeText(const QString& s, const QString& separator);
QString PadLeft(const QString& s, const QString& fill, int n);

// Every IPv4 address the host name resolves to, each followed by one blank.
QString LocalIpList();

} // namespace velmora
