#pragma once
// Combo boxes whose items carry a stored value beside the name they show.

#include "partners/partner_store.h"

#include <QComboBox>

namespace velmora {

// Replaces the items; with showValue the value is shown before the name. The first item
// is chosen.
void FillChoices(QComboBox* box, const QList<Choice>& choices, bool showValue = false);
QString ChosenValue(const QComboBox* box);
// Chooses the first item whose value equals `value` (trimmed); false when none does.
bool ChooseValue(QComboBox* box, const QString& value);

} // namespace velmora
