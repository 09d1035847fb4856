#pragma once
// One line on standard error with the local date and time in front: a hub without a window
// has only this log, and a line without its time says little about a night's traffic.

#include <QString>

namespace velmora {

// "2024-03-05 08:30:15.123 " + text + "\n" in one write, so lines of two threads never mix.
void LogLine(const QString& text);

} // namespace velmora
