#include "link/service_manager.h"

#include <algorithm>
#include <systemd/sd-daemon.h>

namespace velmora {

void NotifyServiceManager(const QString& state)
{
    // The environment stays: every later message needs the socket's name again.
    ::sd_notify(0, state.toUtf8().constData());
}

int WatchdogPingInterval()
{
    uint64_t usec = 0;
    // Also checks WATCHDOG_PID: a child that inherited the variables pings nobody's watchdog.
    if (::sd_watchdog_enabled(0, &usec) <= 0 || usec == 0)
        return 0;
    return int(std::clamp<uint64_t>(usec / 2000, 1, 24 * 3600 * 1000));
}

} // namespace velmora
