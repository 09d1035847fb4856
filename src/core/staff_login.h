#pragma once
// Staff log in with their password alone; every login and logout leaves a row in
// "TLogin_Log".

#include <QString>

namespace velmora {

struct Station;

enum class LoginOutcome {
    LoggedIn,
    EmptyPassword,
    NoMatch,
    DatabaseFailed, // the server could not be reached or read
    KeyMissing,     // no staff password key file here, or not the centre's (see *problem)
};

// Checks the typed password (blanks trimmed) against the staff rows in key order and
// logs in the first one that matches: the station takes its number, name and level, and
// one login row is written. A row still holding its password as clear text is stored
// hashed on the way.
// KeyMissing puts the message to show into *problem.
LoginOutcome LoginStaff(Station& station, const QString& typed, QString* problem = nullptr);

// Writes one row of type 0 for the logged-in staff member with the server's clock.
// A failure rolls back and returns false; callers go on either way.
bool WriteLoginLog(Station& station, const QString& note);

} // namespace velmora
