#pragma once
// The application object of the office program. An exception that escapes an event
// handler would otherwise end the program and, with it, every device port of the hub;
// here it ends only the handler: the user gets a short message, standard error a line,
// and the event loop goes on.

#include <QApplication>

namespace velmora {

class MessageDialogs;

class GuardedApplication : public QApplication
{
    Q_OBJECT
public:
    GuardedApplication(int& argc, char** argv);
    ~GuardedApplication() override;

    // Where the message goes; without one only the line on standard error is written.
    void setDialogs(MessageDialogs* dialogs) { m_dialogs = dialogs; }

    bool notify(QObject* receiver, QEvent* event) override;

    static const QString& FailureCaption();
    static const QString& FailureText();

private:
    void reportFailure(const char* what);
    void showFailure();

    MessageDialogs* m_dialogs = nullptr;
    bool m_showing = false; // a failure while the message is open is only logged
};

} // namespace velmora
