#pragma once
// Schema migrations (db/NNN_*.sql, embedded) and the default rows every start needs.

#include "core/database.h"

#include <QString>

namespace velmora {

// Highest migration applied, 0 on an empty database.
int schemaVersion(Database& db);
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
