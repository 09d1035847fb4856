/*
 * Makes, checks and restores database backups, by SQLite's backup API for a database file and by
 * running pg_dump and pg_restore for PostgreSQL. Both backup paths write to a ".part" file beside
 * the target, verify it, rename it over the target and verify again, and the BackupInfo they
 * return comes from that last check. Both restore paths verify the backup before they touch the
 * database, then refuse if something else is using it. The helpers keep no state between calls;
 * connections and tool runs live inside one function, and several blocks exist just to end them
 * before the next step. Failures detected here are thrown as AdminError.
 */
#include "admin/backup.h"

#include "admin/admin_tasks.h"
#include "core/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <sqlite3.h>

namespace velmora {

namespace {

// Lets unique_ptr own a connection, so it is closed on every exit, including the many throws
// below.
struct CloseSqlite
{
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Connection = std::unique_ptr<sqlite3, CloseSqlite>;

// Describes the latest failed call on this connection, so it has to be read before another call on
// the same connection replaces the text.
QString message(sqlite3* db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

// The busy timeout decides how long a locked database is waited for: 10000 gives a writer ten
// seconds to finish, 0 reports the lock at once.
Connection openFile(const QString& path, int flags, int busyMs)
{
    sqlite3* raw = nullptr;
    // With SQLITE_OPEN_NOMUTEX SQLite does not serialise calls on the connection, so it must not
    // be used by two threads at the same time.
    const int rc =
        sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    // Owned before the result is looked at, because SQLite usually hands back a handle even when
    // opening fails, and that handle must be closed too.
    Connection db(raw);
    // The handle is null when SQLite could not allocate it; then the text comes from the result
    // code alone.
    if (rc != SQLITE_OK)
        throw AdminError(QStringLiteral("데이터베이스 파일을 열 수 없습니다: %1 (%2)")
                             .arg(path, raw ? message(raw) : QString::fromUtf8(sqlite3_errstr(rc))));
    sqlite3_busy_timeout(db.get(), busyMs);
    return db;
}

// First column of the first row, or a null text; `rc` gets the result code.
QString value(sqlite3* db, const char* sql, int* rc = nullptr)
{
    sqlite3_stmt* stmt = nullptr;
    int r = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    QString out;
    if (r == SQLITE_OK) {
        r = sqlite3_step(stmt);
        if (r == SQLITE_ROW) {
            // The text belongs to the statement and dies with sqlite3_finalize, so it is copied
            // into a QString first. An SQL NULL becomes a null QString.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            out = text ? QString::fromUtf8(text) : QString();
            // A row and a normal end are both folded into SQLITE_OK, so callers compare against
            // one code. "No row" and "NULL" therefore look alike: null text with rc OK.
            r = SQLITE_OK;
        } else if (r == SQLITE_DONE) {
            r = SQLITE_OK;
        }
    }
    // Also reached when prepare failed; the statement is then null, which sqlite3_finalize
    // accepts.
    sqlite3_finalize(stmt);
    if (rc)
        *rc = r;
    return out;
}

// SQLite's check and the schema version; the text says what is wrong, empty when fine.
QString check(sqlite3* db, BackupInfo& info)
{
    int rc = SQLITE_OK;
    // A file that is no SQLite database at all shows up here as an error code, while a damaged one
    // returns rows that describe the damage, the first of which goes into the message.
    const QString ok = value(db, "PRAGMA quick_check", &rc);
    if (rc != SQLITE_OK)
        return message(db);
    if (ok != u"ok")
        return QStringLiteral("손상된 파일입니다 (%1)").arg(ok);
    // MAX over an empty table still gives one row, holding NULL. That turns into a null text, then
    // version 0, and is refused below as a missing version.
    const QString version = value(db, R"(SELECT MAX(version) FROM "schema_version")", &rc);
    if (rc != SQLITE_OK)
        return QStringLiteral("Velmora 데이터베이스가 아닙니다 (schema_version이 없습니다)");
    info.schemaVersion = version.toInt();
    if (info.schemaVersion < 1)
        return QStringLiteral("스키마 버전이 없습니다");
    // Older versions pass: if the latest known were 7, a file at 3 or 7 would be accepted and one
    // at 8 refused.
    if (info.schemaVersion > latestSchemaVersion())
        return QStringLiteral("스키마 버전 %1은(는) 이 도구가 아는 최신 버전 %2보다 높습니다")
            .arg(info.schemaVersion)
            .arg(latestSchemaVersion());
    return {};
}

// Copies the whole of `from` into `to` in one step: one read snapshot of the source, so
// the copy is consistent even while the program writes (WAL readers do not block writers).
void copyAll(sqlite3* to, sqlite3* from)
{
    // sqlite3_backup_init records its error on the destination connection, which is why the
    // message is read from `to`.
    sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
    if (!backup)
        throw AdminError(QStringLiteral("백업을 시작할 수 없습니다: %1").arg(message(to)));
    int rc = SQLITE_OK;
    // Retries only while a lock is in the way. 200 tries with 50 ms between them add up to about
    // 10 seconds of sleeping, on top of the connections' own busy timeouts.
    for (int tries = 0; tries < 200; ++tries) {
        rc = sqlite3_backup_step(backup, -1);
        if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
            break;
        QThread::msleep(50);
    }
    // Has to run after failures as well, since it releases the backup object and its hold on both
    // connections. The verdict stays with the last step's code: anything but SQLITE_DONE,
    // including a lock that outlasted the tries, is an error.
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        throw AdminError(
            QStringLiteral("복사에 실패했습니다: %1").arg(QString::fromUtf8(sqlite3_errstr(rc))));
}

// Canonical paths see through symbolic links but are empty for a file that does not exist, so two
// missing files would compare equal. Unless both exist, the absolute paths are compared instead.
bool samePath(const QString& a, const QString& b)
{
    const QFileInfo fa(a), fb(b);
    return fa.exists() && fb.exists() ? fa.canonicalFilePath() == fb.canonicalFilePath()
                                      : fa.absoluteFilePath() == fb.absoluteFilePath();
}

// ---- PostgreSQL ----------------------------------------------------------------------

// The newest installed client tools (pg_dump must be at least the server's version),
// else the ones on PATH.
QString postgresTool(const QString& name)
{
    const QDir lib(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = lib.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Compared as numbers because text order would put "9.6" before "16". A directory whose name
    // is not a number counts as 0 and sorts last.
    std::sort(versions.begin(), versions.end(),
              [](const QString& a, const QString& b) { return a.toDouble() > b.toDouble(); });
    for (const QString& v : std::as_const(versions)) {
        const QString path = lib.filePath(v + QStringLiteral("/bin/") + name);
        if (QFileInfo(path).isExecutable())
            return path;
    }
    const QString found = QStandardPaths::findExecutable(name);
    if (found.isEmpty())
        throw AdminError(
            QStringLiteral("%1을(를) 찾을 수 없습니다. PostgreSQL 클라이언트(postgresql-client)를 "
                           "설치하세요.")
                .arg(name));
    return found;
}

// The station's own connection parameters (all servers, the writable one taken, TLS) as a
// libpq connection string; the password goes by the environment, never on a command line.
QString conninfo(const DbConfig& c)
{
    // An empty parameter list is how a configuration that cannot be used shows itself; the reason
    // is then in `error`.
    QString error;
    const PgParameters parameters = PostgresParameters(c, &error);
    if (parameters.isEmpty())
        throw AdminError(error);
    return PostgresConninfo(parameters);
}

// `ok` alone tells whether the tool succeeded; `error` holds its standard error output, which may
// also carry warnings from a run that went well.
struct ToolRun
{
    bool ok = false;
    QByteArray out;
    QString error;
};

// Runs a client tool to its end and blocks meanwhile. A tool that cannot be found throws from
// postgresTool, whereas one that fails to start or exits badly is reported through the result.
ToolRun runTool(const QString& name, const QStringList& args, const QString& password = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without a password the variable is left as inherited from this process's environment.
    if (!password.isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), password);
    env.insert(QStringLiteral("LC_MESSAGES"), QStringLiteral("C"));
    p.setProcessEnvironment(env);
    p.start(postgresTool(name), args);
    ToolRun r;
    if (!p.waitForStarted(10000)) {
        r.error = QStringLiteral("%1을(를) 실행할 수 없습니다").arg(name);
        return r;
    }
    // Nothing is ever sent to the tool, so a read from its standard input meets end of file
    // instead of waiting forever.
    p.closeWriteChannel();
    p.waitForFinished(-1); // a large database takes as long as it takes
    r.out = p.readAllStandardOutput();
    r.error = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    // The error text ends up in messages shown to the user, so the password is masked in case the
    // tool echoed it.
    if (!password.isEmpty())
        r.error.replace(password, QStringLiteral("****"));
    // Both are needed: the exit code means nothing after a crash.
    r.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return r;
}

// The highest version row in a dump, read from its schema_version data.
int dumpedSchemaVersion(const QString& backupPath)
{
    // Returns -1 when pg_restore cannot read the file or it lists no table data, and 0 when it is
    // readable but yields no version; verifyPostgresBackup gives each its own message.
    const ToolRun list = runTool(QStringLiteral("pg_restore"), {QStringLiteral("--list"), backupPath});
    if (!list.ok || !list.out.contains("TABLE DATA"))
        return -1;
    const ToolRun data = runTool(QStringLiteral("pg_restore"),
                                 {QStringLiteral("--data-only"), QStringLiteral("--table=schema_version"),
                                  QStringLiteral("--file=-"), backupPath});
    if (!data.ok)
        return -1;
    int version = 0;
    bool inCopy = false;
    // The data comes as a script in which rows stand between a COPY line and a line holding just
    // "\.". For "COPY …", "1", "2", "\." the result is 2. The whole line must be an integer to
    // count; anything else converts to 0 and leaves the maximum alone.
    for (const QByteArray& line : data.out.split('\n')) {
        if (line.startsWith("COPY "))
            inCopy = true;
        else if (line == "\\.")
            inCopy = false;
        else if (inCopy)
            version = std::max(version, line.trimmed().toInt());
    }
    return version;
}

} // namespace

BackupInfo verifyPostgresBackup(const QString& backupPath)
{
    if (!QFileInfo(backupPath).isFile())
        throw AdminError(QStringLiteral("백업 파일이 없습니다: %1").arg(backupPath));
    BackupInfo info;
    info.schemaVersion = dumpedSchemaVersion(backupPath);
    if (info.schemaVersion < 0)
        throw AdminError(
            QStringLiteral("쓸 수 없는 백업입니다: %1 (pg_restore가 읽지 못합니다)").arg(backupPath));
    if (info.schemaVersion < 1)
        throw AdminError(
            QStringLiteral("쓸 수 없는 백업입니다: %1 (Velmora 데이터베이스가 아닙니다)").arg(backupPath));
    if (info.schemaVersion > latestSchemaVersion())
        throw AdminError(QStringLiteral("스키마 버전 %1은(는) 이 도구가 아는 최신 버전 %2보다 높습니다")
                             .arg(info.schemaVersion)
                             .arg(latestSchemaVersion()));
    info.bytes = QFileInfo(backupPath).size();
    return info;
}

BackupInfo backupPostgresDatabase(const DbConfig& config, const QString& backupPath)
{
    // Being in the target's directory keeps the later rename within one file system.
    const QString part = backupPath + QStringLiteral(".part");
    // The permissions given below take effect only when the file is created, so a leftover from an
    // earlier run has to go first.
    QFile::remove(part);
    {
        // The dump holds every row, password digests included: readable by its owner alone
        // from the start (pg_dump writes into the file it finds, keeping its mode).
        QFile created(part);
        if (!created.open(QIODevice::WriteOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            throw AdminError(QStringLiteral("백업 파일을 만들 수 없습니다: %1").arg(part));
    }
    // --no-password makes pg_dump fail rather than prompt, as nobody could answer the prompt here.
    QStringList args{QStringLiteral("--format=custom"), QStringLiteral("--no-password"),
                     QStringLiteral("--file=") + part};
    if (!config.schema.isEmpty())
        args << QStringLiteral("--schema=") + config.schema;
    args << QStringLiteral("--dbname=") + conninfo(config);
    const ToolRun dump = runTool(QStringLiteral("pg_dump"), args, config.password);
    // Whatever goes wrong up to here, the partial file is removed and the existing backup has not
    // been touched.
    try {
        if (!dump.ok)
            throw AdminError(QStringLiteral("pg_dump가 실패했습니다: %1").arg(dump.error));
        verifyPostgresBackup(part);
    } catch (...) {
        QFile::remove(part);
        throw;
    }
    // On POSIX systems this replaces an existing target in one step. QFile::rename refuses an
    // existing target, so the fallback removes it first.
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(backupPath).constData()) != 0) {
        QFile::remove(backupPath);
        if (!QFile::rename(part, backupPath)) {
            QFile::remove(part);
            throw AdminError(QStringLiteral("백업 파일을 만들 수 없습니다: %1").arg(backupPath));
        }
    }
    return verifyPostgresBackup(backupPath);
}

BackupInfo restorePostgresDatabase(const QString& backupPath, const DbConfig& config)
{
    // Comes first so that an unreadable or too new dump is refused before the database is even
    // contacted.
    BackupInfo info = verifyPostgresBackup(backupPath);
    {
        // The block ends this object's life before pg_restore is started with a connection of its
        // own.
        Database db(config);
        QString error;
        if (!db.open(&error))
            throw AdminError(QStringLiteral("데이터베이스에 연결할 수 없습니다: %1")
                                 .arg(config.password.isEmpty()
                                          ? error
                                          : error.replace(config.password, QStringLiteral("****"))));
        // Leaves out this very session and the server's background processes such as autovacuum;
        // sessions in other databases of the same server do not count either.
        const qint64 others =
            db.QueryValue(
                  QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                                 "AND pid <> pg_backend_pid() AND backend_type = 'client backend'"),
                  {})
                .toLongLong();
        if (others > 0)
            throw AdminError(
                QStringLiteral("다른 프로그램이 데이터베이스를 쓰고 있어 복원할 수 없습니다: %1 "
                               "(연결 %2개; Velmora 프로그램과 장치 서버를 모두 끄고 다시 실행하세요)")
                    .arg(config.name)
                    .arg(others));
    }
    // One transaction: a restore that fails leaves the database as it was.
    const ToolRun restore = runTool(
        QStringLiteral("pg_restore"),
        {QStringLiteral("--clean"), QStringLiteral("--if-exists"), QStringLiteral("--single-transaction"),
         QStringLiteral("--exit-on-error"), QStringLiteral("--no-owner"), QStringLiteral("--no-password"),
         QStringLiteral("--dbname=") + conninfo(config), backupPath},
        config.password);
    if (!restore.ok)
        throw AdminError(
            QStringLiteral("pg_restore가 실패했습니다 (데이터베이스는 그대로입니다): %1").arg(restore.error));
    // These are the dump's figures: `bytes` is the size of the backup file, not of the restored
    // database.
    return info;
}

BackupInfo verifySqliteBackup(const QString& backupPath)
{
    if (!QFileInfo(backupPath).isFile())
        throw AdminError(QStringLiteral("백업 파일이 없습니다: %1").arg(backupPath));
    // SQLite reads the file lazily, so opening succeeds even for a file of another kind; check()
    // is what finds that out.
    Connection db = openFile(backupPath, SQLITE_OPEN_READONLY, 1000);
    BackupInfo info;
    if (const QString why = check(db.get(), info); !why.isEmpty())
        throw AdminError(QStringLiteral("쓸 수 없는 백업입니다: %1 (%2)").arg(backupPath, why));
    info.bytes = QFileInfo(backupPath).size();
    return info;
}

BackupInfo backupSqliteDatabase(const QString& databasePath, const QString& backupPath)
{
    if (!QFileInfo(databasePath).isFile())
        throw AdminError(QStringLiteral("데이터베이스 파일이 없습니다: %1").arg(databasePath));
    if (samePath(databasePath, backupPath))
        throw AdminError(QStringLiteral("백업 파일은 데이터베이스 파일과 달라야 합니다."));
    // Written beside the target and moved over it only when it checks out, so a failed
    // backup never spoils the previous one.
    const QString part = backupPath + QStringLiteral(".part");
    QFile::remove(part);
    try {
        {
            // Opened without SQLITE_OPEN_CREATE, so a database that vanished since the test above
            // is an error and not a new empty file.
            Connection source = openFile(databasePath, SQLITE_OPEN_READWRITE, 10000);
            Connection copy = openFile(part, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, 10000);
            copyAll(copy.get(), source.get());
            // The copy stands alone: one file, no write-ahead log beside it.
            int rc = SQLITE_OK;
            if (value(copy.get(), "PRAGMA journal_mode = DELETE", &rc) != u"delete" || rc != SQLITE_OK)
                throw AdminError(
                    QStringLiteral("백업 파일을 마무리할 수 없습니다: %1").arg(message(copy.get())));
        }
        // Both connections are closed by now, so the check reads the finished file through a fresh
        // one and the rename moves a file nothing here holds open.
        verifySqliteBackup(part);
    } catch (...) {
        QFile::remove(part);
        throw;
    }
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(backupPath).constData()) != 0) {
        QFile::remove(backupPath); // where rename does not replace (Windows)
        if (!QFile::rename(part, backupPath)) {
            QFile::remove(part);
            throw AdminError(QStringLiteral("백업 파일을 만들 수 없습니다: %1").arg(backupPath));
        }
    }
    return verifySqliteBackup(backupPath);
}

BackupInfo restoreSqliteDatabase(const QString& backupPath, const QString& databasePath)
{
    if (samePath(databasePath, backupPath))
        throw AdminError(QStringLiteral("백업 파일은 데이터베이스 파일과 달라야 합니다."));
    // Done before the live database is opened, so a bad backup can never reach the point of
    // overwriting it.
    verifySqliteBackup(backupPath);
    // SQLITE_OPEN_CREATE allows restoring where no database exists yet. The timeout of 0 makes a
    // database in use an immediate refusal.
    Connection live = openFile(databasePath, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, 0);
    // Leaving WAL mode needs the database to itself, and in exclusive locking mode the lock
    // taken for that is kept until this connection closes: no program can come in between.
    int rc = SQLITE_OK;
    // Must precede the journal mode change, because the lock is kept only if exclusive locking is
    // already on when it is taken.
    value(live.get(), "PRAGMA locking_mode = EXCLUSIVE", &rc);
    const QString mode = rc == SQLITE_OK ? value(live.get(), "PRAGMA journal_mode = DELETE", &rc) : QString();
    if (rc != SQLITE_OK || mode != u"delete")
        throw AdminError(QStringLiteral("다른 프로그램이 데이터베이스를 쓰고 있어 복원할 수 없습니다: %1 "
                                        "(Velmora 프로그램과 장치 서버를 모두 끄고 다시 실행하세요)")
                             .arg(databasePath));
    // A database that was not in WAL mode passes the step above without needing a lock. This empty
    // transaction takes the exclusive lock in that case too, and exclusive locking mode holds on
    // to it after the COMMIT.
    value(live.get(), "BEGIN EXCLUSIVE", &rc);
    if (rc == SQLITE_OK)
        value(live.get(), "COMMIT", &rc);
    if (rc != SQLITE_OK)
        throw AdminError(QStringLiteral("다른 프로그램이 데이터베이스를 쓰고 있어 복원할 수 없습니다: %1")
                             .arg(databasePath));
    {
        Connection backup = openFile(backupPath, SQLITE_OPEN_READONLY, 1000);
        copyAll(live.get(), backup.get());
    }
    // The copied pages bring the backup's own journal mode, which backupSqliteDatabase sets to
    // DELETE, so WAL is switched on again.
    value(live.get(), "PRAGMA journal_mode = WAL", &rc);
    BackupInfo info;
    if (const QString why = check(live.get(), info); !why.isEmpty())
        throw AdminError(QStringLiteral("복원한 데이터베이스를 확인할 수 없습니다: %1").arg(why));
    // Closing releases the exclusive lock and, as the last connection, folds the write-ahead log
    // into the main file, so the size is read afterwards.
    live.reset();
    info.bytes = QFileInfo(databasePath).size();
    return info;
}

} // namespace velmora
