/*
 * Turns Unix termination signals into Qt signals by way of a pipe. The handler only writes the
 * signal number into the pipe; the socket notifier then wakes the event loop, where readPipe can
 * safely emit. Pipe and saved handlers are global, so one object at a time is active. On other
 * platforms the methods do nothing.
 */
#include "core/termination_signals.h"

#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace velmora {

#ifdef Q_OS_UNIX
namespace {

// Global because a signal handler gets no object; -1 means that no pipe is open.
int g_pipe[2] = {-1, -1};
struct sigaction g_oldTerm, g_oldInt, g_oldHup;

extern "C" void onTerminationSignal(int sig)
{
    // write() may change errno, which the interrupted code might be about to read.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(sig);
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace
#endif

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
#ifdef Q_OS_UNIX
    // A second object, or a failed pipe, leaves m_notifier unset, and the other methods then do
    // nothing.
    if (g_pipe[0] >= 0 || ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        if (g_pipe[0] < 0)
            g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    struct sigaction sa = {};
    sa.sa_handler = onTerminationSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, &g_oldTerm);
    ::sigaction(SIGINT, &sa, &g_oldInt);
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readPipe);
#endif
}

TerminationSignals::~TerminationSignals()
{
#ifdef Q_OS_UNIX
    // The old handlers come back before the pipe closes, so no late signal writes to a closed
    // descriptor.
    if (!m_notifier)
        return;
    ::sigaction(SIGTERM, &g_oldTerm, nullptr);
    ::sigaction(SIGINT, &g_oldInt, nullptr);
    if (m_hangup)
        ::sigaction(SIGHUP, &g_oldHup, nullptr);
    delete m_notifier;
    m_notifier = nullptr;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
#endif
}

void TerminationSignals::catchHangup()
{
#ifdef Q_OS_UNIX
    if (!m_notifier || m_hangup)
        return;
    struct sigaction sa = {};
    sa.sa_handler = onTerminationSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    m_hangup = ::sigaction(SIGHUP, &sa, &g_oldHup) == 0;
#endif
}

void TerminationSignals::readPipe()
{
#ifdef Q_OS_UNIX
    unsigned char byte = 0;
    // The pipe does not block, so this empties it and ends; SIGTERM, for one, arrives as byte 15.
    while (::read(g_pipe[0], &byte, 1) == 1) {
        if (byte == SIGHUP)
            Q_EMIT reloadRequested();
        else
            Q_EMIT terminationRequested(byte);
    }
#endif
}

} // namespace velmora
