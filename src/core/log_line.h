#pragma once
// One line on standard error with the local date and time in front: a hub without a window
// has only this log, and a line without its time says little about a night's traffic.
// Under systemd, when standard error is the journal, the line carries its priority instead
// ("<3>" error, "<4>" warning, "<6>" information, which journald reads) and no time: the
// journal keeps the time itself.

#include <QString>

namespace velmora {

enum class LogLevel { Error = 3, Warning = 4, Info = 6 };

// "2024-03-05 08:30:15.123 " + text + "\n" in one write, so lines of two threads never mix.
void LogLine(const QString& text, LogLevel level = LogLevel::Info);

// True when standard error is the stream systemd connected to the journal (JOURNAL_STREAM
// names its device and inode).
bool LogToJournal();

} // namespace velmora
