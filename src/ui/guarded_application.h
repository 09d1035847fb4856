#pragma once
// The application object of the office program: an exception that escapes an event
// handler ends only the handler, and the user gets a short message beside the line on
// standard error.

#include "core/guarded_events.h"

#include <QApplication>

namespace velmora {

class MessageDialogs;

class GuardedApplication : public GuardedEvents<QApplication>
{
public:
    GuardedApplication(int& argc, char** argv);
    ~GuardedApplication() override;

    // Where the message goes; without one only the line on standard error is written.
    void setDialogs(MessageDialogs* dialogs) { m_dialogs = dialogs; }

    static const QString& FailureCaption();
    static const QString& FailureText();

protected:
    void failed(const char* what) override;

private:
    void showFailure();

    MessageDialogs* m_dialogs = nullptr;
    bool m_showing = false; // a failure while the message is open is only logged
};

} // namespace velmora
