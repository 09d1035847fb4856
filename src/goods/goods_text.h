#pragma once
// Text rules of the goods records: field lengths counted in bytes of the Windows Korean
// code page, and decimal rates read exactly as hundredths.

#include "core/field_text.h"

#include <QValidator>

namespace velmora {

// `text` in code page 949; a character the code page cannot hold becomes "?".
QByteArray Cp949Bytes(const QString& text);

// Refuses an edit (a keystroke or a paste) that would make a field longer than maxBytes
// in code page 949; fixup() cuts a text to fit.
class Cp949LengthValidator : public QValidator
{
public:
    explicit Cp949LengthValidator(qsizetype maxBytes, QObject* parent = nullptr);
    State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

private:
    qsizetype m_max;
};

// A decimal text read as hundredths, further digits cut off (truncated, not rounded):
// "12.5" -> 1250, "0.35" -> 35, "-1.239" -> -123, "" or junk -> 0. Separators and
// blanks are ignored as the number routines do.
qint64 HundredthsFromText(const QString& text);

} // namespace velmora
