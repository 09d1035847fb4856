#pragma once
// Texts that reach the PDAs, the ordering app, the picking phones, the picking system or
// the receipt printer: names, sizes, addresses, telephones. The wire cuts its messages at
// "$", "^" and "|" (and a device's items at line breaks) and speaks code page 949, so such
// a text may hold neither a separator, a control character (below U+0020, and U+007F)
// nor a character the code page lacks.

#include <QString>
#include <initializer_list>
#include <utility>

namespace velmora {

// Why `text`, which reaches no device, still cannot be stored: it holds a control
// character (named in the reason); empty when it holds none.
QString ControlCharacterReason(const QString& text);

// Why `text` cannot be stored in a field that reaches a device or printer, naming the
// first offending character; empty when it can.
QString WireTextReason(const QString& text);
// The same, for a window: "<label>: <reason>", or empty.
QString WireTextProblem(const QString& label, const QString& text);
// The first problem among (label, text) pairs, or empty.
QString WireTextProblem(std::initializer_list<std::pair<QString, QString>> fields);

// A stored text as one field of a device message: each separator and control character
// becomes a blank, so a text stored before the check (or by another program) can never
// cut a reply.
QString WireField(const QString& text);

} // namespace velmora
