#pragma once
// SIGTERM and SIGINT arrive as a Qt signal on the UI thread, so a program run without a
// screen (a device hub on a server) closes like a confirmed close and says goodbye to
// its devices. The handler only writes a byte into a pipe; the event loop reads it.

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

Q_SIGNALS:
    void terminationRequested(int signal);

private:
    void readPipe();
    QSocketNotifier* m_notifier = nullptr; // child
};

} // namespace velmora
