/*
 * Keeps the "phone_connection" table equal to the list of logged-in phones and reads it back in
 * login order. A store compares the new list with the copy of what was last committed, writes only
 * the difference in one transaction and tells the stations just before the commit. The members
 * change only after the commit, so after a DbError they still describe the table as it was.
 */
#include "link/phone_list.h"

#include "core/database.h"
#include "core/db_notifications.h"
#include "core/text.h"

#include <QSqlQuery>

namespace velmora {

namespace {

void tellStations(Database& db)
{
    DbNotifications::notify(db, QString::fromLatin1(kOrderChannel), QString::fromLatin1(kPhonesReload));
}

} // namespace

std::vector<QStringList> ReadPhoneList(Database& db)
{
    db.EnsureConnected();
    QSqlQuery q = db.select(QStringLiteral(
        R"(SELECT conn_key, man_hp, officeman_srl, man_name FROM "phone_connection" ORDER BY line_srl, conn_key)"));
    std::vector<QStringList> rows;
    while (q.next())
        rows.push_back({TrimmedText(q, 0), TrimmedText(q, 1), TrimmedText(q, 2), TrimmedText(q, 3)});
    return rows;
}

void PhoneListMirror::clear(Database& db)
{
    db.EnsureConnected();
    Transaction tx(db);
    db.ExecCommand(QStringLiteral(R"(DELETE FROM "phone_connection")"));
    tellStations(db);
    tx.commit();
    m_stored.clear();
    m_lines.clear();
}

void PhoneListMirror::store(Database& db, const std::vector<QStringList>& rows)
{
    QHash<QString, QStringList> wanted;
    QStringList order;
    for (const QStringList& row : rows) {
        const QString key = row.value(0).trimmed();
        // The first row of a repeated key wins, so the insert below meets each key once.
        if (key.isEmpty() || wanted.contains(key))
            continue;
        wanted.insert(key, row);
        order << key;
    }
    // A changed row lands in both lists: it is deleted, then inserted anew. With A and B stored
    // and A, B under a new name and C wanted, `gone` is B and `added` is B, C.
    QStringList gone;
    for (auto it = m_stored.cbegin(); it != m_stored.cend(); ++it)
        if (wanted.value(it.key()) != it.value())
            gone << it.key();
    QStringList added;
    for (const QString& key : std::as_const(order))
        if (m_stored.value(key) != wanted.value(key))
            added << key;
    if (gone.isEmpty() && added.isEmpty())
        return;

    QHash<QString, qint64> lines = m_lines;
    qint64 lastLine = m_lastLine;
    db.EnsureConnected();
    Transaction tx(db);
    for (const QString& key : std::as_const(gone))
        db.ExecCommand(QStringLiteral(R"(DELETE FROM "phone_connection" WHERE conn_key = :vkey)"),
                       {{"vkey", key}});
    for (const QString& key : std::as_const(added)) {
        const QStringList& row = wanted[key];
        // A changed row keeps its number and so its place in the list; a new key gets the next
        // one, 3 after 1 and 2.
        if (!lines.contains(key))
            lines.insert(key, ++lastLine);
        db.ExecCommand(
            QStringLiteral(
                R"(INSERT INTO "phone_connection" (conn_key, man_hp, officeman_srl, man_name, line_srl)
                                         VALUES (:vkey, :vhp, :vsrl, :vname, :vline))"),
            {{"vkey", key},
             {"vhp", row.value(1)},
             {"vsrl", TextToInt64(row.value(2))},
             {"vname", row.value(3)},
             {"vline", lines.value(key)}});
    }
    tellStations(db);
    tx.commit();
    // A phone that left loses its number, so when it returns it is listed last.
    for (auto it = lines.begin(); it != lines.end();)
        it = wanted.contains(it.key()) ? std::next(it) : lines.erase(it);
    m_stored = wanted;
    m_lines = lines;
    m_lastLine = lastLine;
}

} // namespace velmora
