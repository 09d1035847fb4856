#pragma once
// Backups of the database. The embedded (SQLite) one: a backup is SQLite's online backup: one
// consistent snapshot taken while the program keeps working, written beside the target
// and moved into place only once it opens, passes SQLite's check and carries a schema
// version. A restore needs the database to itself: the program's connections keep the
// database in WAL mode, and SQLite leaves WAL mode only for a connection that is alone,
// so the restore asks for exactly that (with an exclusive lock it then keeps) and refuses
// when it cannot have it. Refusals are AdminError.

#include "core/database.h"

#include <QString>

namespace velmora {

struct BackupInfo
{
    int schemaVersion = 0;
    qint64 bytes = 0;
};

// Copies the database at databasePath into backupPath (replacing a file there).
BackupInfo backupSqliteDatabase(const QString& databasePath, const QString& backupPath);
// Opens a backup read-only and checks it; throws AdminError when it is no usable backup.
BackupInfo verifySqliteBackup(const QString& backupPath);
// Replaces the contents of the database at databasePath with the backup's.
BackupInfo restoreSqliteDatabase(const QString& backupPath, const QString& databasePath);

// A PostgreSQL centre: pg_dump's custom format of the database (of config.schema alone
// when one is set), written beside the target and moved into place only once pg_restore
// reads it back. The password reaches the tools through their environment, never their
// command line. A restore refuses while another session is connected to the database and
// replaces the dumped objects in one transaction.
BackupInfo backupPostgresDatabase(const DbConfig& config, const QString& backupPath);
BackupInfo verifyPostgresBackup(const QString& backupPath);
BackupInfo restorePostgresDatabase(const QString& backupPath, const DbConfig& config);

} // namespace velmora
