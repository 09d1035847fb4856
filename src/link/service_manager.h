#pragma once
// What velmora-hub tells systemd when it runs as a Type=notify service: that it is ready,
// reloading or stopping, and, from the thread that serves the devices, that it is alive
// (the watchdog of WatchdogSec). Outside systemd (no NOTIFY_SOCKET) nothing is sent.

#include <QString>

namespace velmora {

// One state message ("READY=1", "STATUS=...", "WATCHDOG=1"; several joined by new lines).
void NotifyServiceManager(const QString& state);

// How often to ping the watchdog: half the time systemd waits (WATCHDOG_USEC), in
// milliseconds, at least 1; 0 when this process has no watchdog.
int WatchdogPingInterval();

} // namespace velmora
