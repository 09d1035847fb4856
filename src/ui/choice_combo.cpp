/*
 * Fills combo boxes with items that show a name and carry a value, then reads or selects by that
 * value and not by the shown text.
 */
#include "ui/choice_combo.h"

namespace velmora {

void FillChoices(QComboBox* box, const QList<Choice>& choices, bool showValue)
{
    // Slots hear nothing of the refill, so a caller must act on the new choice itself.
    const QSignalBlocker quiet(box);
    box->clear();
    for (const Choice& c : choices)
        box->addItem(showValue && !c.value.isEmpty() ? c.value + QStringLiteral("  ") + c.name : c.name,
                     c.value);
    box->setCurrentIndex(box->count() > 0 ? 0 : -1);
}

QString ChosenValue(const QComboBox* box)
{
    return box->currentIndex() < 0 ? QString() : box->currentData().toString();
}

bool ChooseValue(QComboBox* box, const QString& value)
{
    for (int i = 0; i < box->count(); ++i)
        if (box->itemData(i).toString() == value.trimmed()) {
            box->setCurrentIndex(i);
            return true;
        }
    return false;
}

} // namespace velmora
