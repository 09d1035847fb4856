#pragma once
// Typed fields with their rules: Latin-by-nature fields never go through the input
// method, and limited fields stop typing at their limit where the user sees it.

#include "core/field_text.h"

class QLineEdit;

namespace velmora {

// IDs, barcodes, telephone and business numbers, amounts, counts and passwords: typed
// in Latin whatever mode the input method is in. QLineEdit answers the input method's
// "enabled?" from its own state, so the attribute alone does not keep it out.
void LatinField(QLineEdit* edit);

// Stops typing at rule.maxBytes of code page 949 and says so under the field when a key,
// a paste or a composed syllable does not fit; the tooltip names the limit. For a Latin
// rule the field is also made Latin.
void LimitField(QLineEdit* edit, const FieldRule& rule);

} // namespace velmora
