#pragma once
// Enter as office staff use it: in a box it runs the box's action once, on a button it
// presses the button.

#include <functional>

class QAbstractButton;
class QLineEdit;

namespace velmora {

// Enter in the box runs `action` and goes no further: a dialog would otherwise hand the
// same key to its default button, which then runs with what the action left in the box.
void OnEnter(QLineEdit* edit, std::function<void()> action);
// Enter on the focused button clicks it, as Space does, also for a button that is not
// the dialog's default (so Enter elsewhere never presses it).
void ClickOnEnter(QAbstractButton* button);

} // namespace velmora
