#include "ui/typing_guard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace velmora {

namespace {

// How long an engine may take to hand over a syllable after being told to finish it.
constexpr int kSettleMs = 400;
// How long a hidden syllable may take to arrive.
constexpr int kHiddenSettleMs = 150;
// How long after a syllable was finished its echo from the engine is still expected.
constexpr qint64 kEchoMs = 1000;

qint64 now()
{
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

TypingGuard::TypingGuard(QObject* parent) : QObject(parent) {}

TypingGuard* TypingGuard::install(QApplication* app)
{
    auto* guard = new TypingGuard(app);
    app->installEventFilter(guard);
    return guard;
}

bool TypingGuard::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::InputMethod: {
        const auto* im = static_cast<QInputMethodEvent*>(event);
        if (!im->preeditString().isEmpty()) {
            m_composing = watched;
            m_preedit = im->preeditString();
            break;
        }
        const QString commit = im->commitString();
        if (watched != m_composing) {
            // A finished syllable arriving again where nothing is composing is the
            // engine repeating what the toolkit already put in (ibus does this when the
            // focus moves): it would double the syllable, usually in the wrong field.
            if (!commit.isEmpty() && commit == m_doneText && now() - m_doneAt < kEchoMs) {
                m_doneText.clear();
                return true;
            }
            break;
        }
        if (commit.isEmpty()) {
            // ibus hides the syllable first and commits it in a second message: the field
            // is still composing until then (or the syllable was erased).
            m_preedit.clear();
            break;
        }
        m_doneText = commit;
        m_doneAt = now();
        m_composing = nullptr;
        m_preedit.clear();
        if (m_wait)
            m_wait->quit();
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
        if (m_composing && !m_settling)
            settle();
        break;
    case QEvent::KeyPress:
        return pressOnButton(watched, event);
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

// Has the input method finish the composing syllable in its own field before a click is
// handled: the click may move the focus, the cursor or the current grid cell.
void TypingGuard::settle()
{
    m_settling = true;
    QPointer<QObject> field = m_composing;
    const QString preedit = m_preedit;
    // reset() asks the engine to finish; ibus hands the syllable over a moment later,
    // others at once. commit() would have ibus deliver it twice.
    QGuiApplication::inputMethod()->reset();
    if (m_composing) {
        // A hidden syllable is either on its way or was erased: wait less for it.
        QEventLoop wait;
        m_wait = &wait;
        QTimer::singleShot(preedit.isEmpty() ? kHiddenSettleMs : kSettleMs, &wait, &QEventLoop::quit);
        wait.exec(QEventLoop::ExcludeUserInputEvents);
        m_wait = nullptr;
    }
    if (m_composing && field && !preedit.isEmpty()) {
        // The engine dropped it: put in what the user saw.
        QInputMethodEvent done;
        done.setCommitString(preedit);
        QCoreApplication::sendEvent(field, &done);
    }
    m_composing = nullptr;
    m_preedit.clear();
    m_settling = false;
}

// Enter on a focused button presses that button, never the dialog's default one.
bool TypingGuard::pressOnButton(QObject* watched, QEvent* event)
{
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
        (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    auto* button = qobject_cast<QAbstractButton*>(watched);
    if (!button || !(qobject_cast<QPushButton*>(button) || qobject_cast<QToolButton*>(button)))
        return false;
    if (!button->hasFocus())
        return false;
    if (button->isEnabled() && button->isVisible())
        button->click();
    return true;
}

} // namespace velmora
