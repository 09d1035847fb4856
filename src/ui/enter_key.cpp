/*
 * Gives Enter its own action on a widget through an event filter, which sees the key before the
 * widget does.
 */
#include "ui/enter_key.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace velmora {

namespace {

class EnterFilter : public QObject
{
public:
    EnterFilter(QObject* parent, std::function<void()> action) : QObject(parent), m_action(std::move(action))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Enter on the number pad arrives with KeypadModifier, so that one is ignored; Enter
            // with Shift, Ctrl or Alt passes through.
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
                m_action();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_action;
};

} // namespace

void OnEnter(QLineEdit* edit, std::function<void()> action)
{
    // The filter is the widget's child and is deleted with it.
    edit->installEventFilter(new EnterFilter(edit, std::move(action)));
}

void ClickOnEnter(QAbstractButton* button)
{
    button->installEventFilter(new EnterFilter(button, [button] {
        // On a disabled button the key is still consumed, but nothing is clicked.
        if (button->isEnabled())
            button->click();
    }));
}

} // namespace velmora
