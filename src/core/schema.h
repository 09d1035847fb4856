#pragma once
// Schema migrations (db/NNN_*.sql, embedded) and the default rows every start needs.

#include "core/database.h"

#include <QString>

namespace velmora {

// Tables of the connection's own schema (SQLite file, or PostgreSQL's current schema).
QStringList schemaTables(Database& db);
// Highest migration applied, 0 on an empty database.
int schemaVersion(Database& db);
// Highest migration this build carries.
int latestSchemaVersion();
// Applies the migrations above the stored version, each in one transaction.
// Returns the new version; throws DbError.
int migrateSchema(Database& db);

struct DefaultRowsResult
{
    bool ok = true;
    QString failedStep; // label of the step that was running when it failed
    int created = 0;
    QString labelUse, labelWidth, labelHeight; // this workstation's label settings
};

// Creates the missing default rows in one transaction; on failure nothing stays.
DefaultRowsResult CreateDefaultRows(Database& db, const QString& workstationId);

} // namespace velmora
