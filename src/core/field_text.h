#pragma once
// What a typed field may hold: its length in bytes of code page 949 (what the columns
// and the devices take: a Hangul syllable is two bytes) and, for the fields that are
// Latin by nature (IDs, barcodes, numbers, passwords), which characters.

#include <QString>
#include <initializer_list>
#include <utility>

namespace velmora {

enum class FieldChars {
    Any,      // any text the code page holds
    Id,       // ASCII letters, digits and . _ - @
    Digits,   // 0-9 only
    Password, // printable ASCII, no wire separator
};

struct FieldRule
{
    QString label;
    int maxBytes = 0; // 0: no limit
    FieldChars chars = FieldChars::Any;
};

// Bytes of `text` in code page 949; a character the code page cannot hold counts 2.
qsizetype Cp949Length(const QString& text);
// The longest leading part of `text` that fits in maxBytes, never cutting a character.
QString Cp949Left(const QString& text, qsizetype maxBytes);

// How the limit reads for the user: "20바이트(한글 10자)".
QString FieldLimitText(int maxBytes);
// Why `text` cannot be stored in the field, naming the field (and the limit when it is
// too long); empty when it can.
QString FieldProblem(const FieldRule& rule, const QString& text);
// The first problem among (rule, text) pairs, or empty.
QString FieldProblem(std::initializer_list<std::pair<FieldRule, QString>> fields);

} // namespace velmora
