#pragma once
// SIGTERM and SIGINT (and SIGHUP when asked for) arrive as a Qt signal on the UI thread, so a program run
// without a screen (a device hub on a server) closes like a confirmed close and says goodbye to its devices.
// The handler only writes a byte into a pipe; the event loop reads it.

#include <QObject>

class QSocketNotifier;

namespace velmora {

class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    // One at a time: installs the handlers, which the destructor restores.
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;
    bool isActive() const { return m_notifier != nullptr; }
    // SIGHUP too, as reloadRequested (a service's "reload"); it ends the program otherwise.
    void catchHangup();

Q_SIGNALS:
    void terminationRequested(int signal);
    void reloadRequested();

private:
    void readPipe();
    QSocketNotifier* m_notifier = nullptr; // child
    bool m_hangup = false;
};

} // namespace velmora
