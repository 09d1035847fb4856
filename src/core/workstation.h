#pragma once

#include <QString>

namespace velmora {

// The hardware address of the first adapter that has one, "AA-BB-CC-DD-EE-FF";
// adapters without an address (loopback) are skipped. Empty when there is none.
QString WorkstationId();
QString formatHardwareAddress(const QString& qtAddress);

} // namespace velmora
