/*
 * Tells the user about an exception that escaped an event handler. failed() lets the base class
 * deal with it first, then gets showFailure() to run on the application object's own thread.
 */
#include "ui/guarded_application.h"

#include "core/message_dialogs.h"

#include <QThread>

namespace velmora {

GuardedApplication::GuardedApplication(int& argc, char** argv) : GuardedEvents<QApplication>(argc, argv) {}

GuardedApplication::~GuardedApplication() = default;

const QString& GuardedApplication::FailureCaption()
{
    static const QString caption = QStringLiteral("오류");
    return caption;
}

const QString& GuardedApplication::FailureText()
{
    static const QString text = QStringLiteral(
        "예기치 않은 오류로 작업을 마치지 못했습니다.\r입력한 내용을 확인한 뒤 다시 작업하세요.");
    return text;
}

void GuardedApplication::failed(const char* what)
{
    GuardedEvents<QApplication>::failed(what);
    // Device threads never open a dialog; the window thread shows the message.
    if (QThread::currentThread() != thread())
        QMetaObject::invokeMethod(this, &GuardedApplication::showFailure, Qt::QueuedConnection);
    else
        showFailure();
}

void GuardedApplication::showFailure()
{
    // The open box runs its own event loop, so another handler can fail meanwhile; the flag keeps
    // a second box from stacking on the first.
    if (!m_dialogs || m_showing)
        return;
    m_showing = true;
    try {
        m_dialogs->ShowMessageDialog(FailureCaption(), 3, FailureText());
    } catch (...) {
    }
    m_showing = false;
}

} // namespace velmora
