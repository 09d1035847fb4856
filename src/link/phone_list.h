#pragma once
// The phones logged in at the device hub as every station shows them ("스마트폰 접속"):
// the hub keeps them in a table, and a station reads it again when the live boards'
// channel says it changed (or, beside its own hub, when that hub stored a change).

#include <QHash>
#include <QStringList>
#include <vector>

namespace velmora {

class Database;

// The rows in the connection list's columns (key, mobile, staff number, name), in the
// order the phones logged in. Throws DbError.
std::vector<QStringList> ReadPhoneList(Database& db);

// The hub's side: the table follows the hub's list, writing only what changed since the
// last store.
class PhoneListMirror
{
public:
    // Empties the table: the hub starts or stops, no phone is logged in. Throws DbError.
    void clear(Database& db);
    // Makes the table hold `rows` (the hub's list; empty rows skipped). Throws DbError,
    // with nothing changed; the next store writes it all.
    void store(Database& db, const std::vector<QStringList>& rows);

private:
    QHash<QString, QStringList> m_stored; // by connection key
    QHash<QString, qint64> m_lines;       // login order
    qint64 m_lastLine = 0;
};

} // namespace velmora
