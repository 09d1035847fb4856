#pragma once
// The period of a list window: its date boxes and the day its default period ends on.

#include <QDate>

class QDateEdit;
class QWidget;

namespace velmora {

class Database;

// A date box with a calendar, showing yyyy-MM-dd.
QDateEdit* MakeDateEdit(QWidget* parent = nullptr);

// The server's today, or the PC's when the server cannot be asked: a default period is
// worth showing either way, and the list's own load reports the failure.
QDate ServerToday(Database& db);

} // namespace velmora
