/*
 * Brings a database up to the embedded schema version and fills in the rows the program expects.
 * migrateSchema reads the stored version, then splits and runs the scripts with higher numbers in
 * ascending order. The scripts record their own number in schema_version; no code here writes it.
 * CreateDefaultRows inserts a row only where its look-up finds none, so existing values stay as
 * they are. It creates no tables, so they must exist before it runs.
 */
#include "core/schema.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSqlQuery>
#include <algorithm>

namespace velmora {

// In LIKE a plain "_" stands for any one character, so it is escaped: SQLite's internal tables
// such as sqlite_sequence are left out, while a table called "sqlitex" would still be listed.
QStringList schemaTables(Database& db)
{
    // QSqlDatabase::tables() lists every schema of a PostgreSQL database, with other
    // schemas' tables prefixed, so a database holding several would be misread.
    const QString sql =
        db.dialect() == Dialect::SQLite
            ? QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                             "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name")
            : QStringLiteral("SELECT table_name FROM information_schema.tables "
                             "WHERE table_schema = current_schema() AND table_type = 'BASE TABLE' "
                             "ORDER BY table_name");
    QStringList out;
    QSqlQuery q = db.select(sql);
    while (q.next())
        out << q.value(0).toString();
    return out;
}

int schemaVersion(Database& db)
{
    // On a database without the table the query below would fail, so its absence is read as
    // version 0.
    if (!schemaTables(db).contains(QStringLiteral("schema_version")))
        return 0;
    return db
        .QueryValue(QStringLiteral(R"(SELECT MAX(version) FROM "schema_version")"), {}, QStringLiteral("0"))
        .toInt();
}

namespace {

// Works line by line: outside a $$ body a statement ends only where a line ends with ";". Scripts
// must keep to that: two statements on one line stay together, and a ";" followed by a comment on
// the same line ends nothing. Blank lines and lines starting with "--" are dropped, but kept
// inside a $$ body, which must reach the server unchanged.
QStringList splitStatements(const QString& script)
{
    QStringList out;
    QString current;
    bool quoted = false; // inside a $$ ... $$ body, where ";" ends no statement
    for (const QString& line : script.split(u'\n')) {
        const QString t = line.trimmed();
        if (!quoted && (t.startsWith(QStringLiteral("--")) || t.isEmpty()))
            continue;
        current += line + u'\n';
        // Only an odd number of $$ changes the state: a line that opens and closes a body, such as
        // "AS $$ SELECT 1 $$;", has two and can end its statement at once.
        if (line.count(QStringLiteral("$$")) % 2 == 1)
            quoted = !quoted;
        // Trimming first removes the line break, so the one character chopped off is the ";":
        // "SELECT 1;\n" becomes "SELECT 1".
        if (!quoted && t.endsWith(u';')) {
            out << current.trimmed().chopped(1);
            current.clear();
        }
    }
    // A last statement without ";" is still run.
    if (!current.trimmed().isEmpty())
        out << current.trimmed();
    return out;
}

struct Migration
{
    int number = 0;
    QStringList paths; // run in this order in one transaction
};

// db/NNN_name.sql runs on both dialects; NNN_name.postgresql.sql and NNN_name.sqlite.sql
// only on theirs, before the portable file of the same number (which records the version).
QList<Migration> migrations(Dialect dialect)
{
    // Group 1 is the number, group 3 the dialect, empty for a portable file. The name part takes
    // no dots, so a file with another suffix, such as 007_x.other.sql, does not match and is
    // skipped instead of passing as portable.
    static const QRegularExpression numbered(QStringLiteral("^(\\d+)_[^.]*(\\.(postgresql|sqlite))?\\.sql$"));
    const QString own =
        dialect == Dialect::PostgreSQL ? QStringLiteral("postgresql") : QStringLiteral("sqlite");
    // Sorted by the number, not by the file name, so 10 comes after 9 even without leading zeros.
    QMap<int, QStringList> byNumber;
    QDir dir(QStringLiteral(":/db"));
    for (const QString& name : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        const auto m = numbered.match(name);
        if (!m.hasMatch() || (!m.captured(3).isEmpty() && m.captured(3) != own))
            continue;
        // Prepending the dialect's file puts it before the portable one whichever the directory
        // lists first: for SQLite, 007_x.sqlite.sql runs before 007_x.sql.
        QStringList& paths = byNumber[m.captured(1).toInt()];
        if (m.captured(3).isEmpty())
            paths.append(dir.filePath(name));
        else
            paths.prepend(dir.filePath(name));
    }
    QList<Migration> out;
    for (auto it = byNumber.cbegin(); it != byNumber.cend(); ++it)
        out.append({it.key(), it.value()});
    return out;
}

} // namespace

int latestSchemaVersion()
{
    // Either dialect gives the same answer as long as each number has its portable file; a number
    // with only a PostgreSQL file would not be counted here.
    const auto all = migrations(Dialect::SQLite);
    return all.isEmpty() ? 0 : all.last().number;
}

int migrateSchema(Database& db)
{
    int version = schemaVersion(db);
    for (const Migration& migration : migrations(db.dialect())) {
        if (migration.number <= version)
            continue;
        // One transaction for each number, committed after its last file. When a statement throws,
        // lower numbers stay applied and the next run begins again at the number that failed.
        Transaction tx(db);
        for (const QString& path : migration.paths) {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                throw DbError(QStringLiteral("cannot read migration ") + path);
            for (const QString& stmt : splitStatements(QString::fromUtf8(f.readAll())))
                db.ExecCommand(stmt);
        }
        tx.commit();
        version = migration.number;
    }
    return version;
}

DefaultRowsResult CreateDefaultRows(Database& db, const QString& workstationId)
{
    DefaultRowsResult r;
    QString step;
    const Params ws{{"vsetupsrl", workstationId}};
    // True when the query finds no row; the selected column does not matter.
    auto missing = [&](const QString& sql, const Params& p) {
        return !db.select(sql, p).next();
    };
    auto create = [&](const QString& sql, const Params& p) {
        db.ExecCommand(sql, p);
        ++r.created;
    };
    // Inserts one settings row with exactly four keys. A shorter list is padded: {"N", "80", "40"}
    // gets an empty fourth key.
    auto setupRow = [&](const QString& part, const QString& srl, QStringList keys) {
        // Unused keys are empty text: a null QString would bind as NULL.
        keys.resize(4);
        for (QString& k : keys)
            if (k.isNull())
                k = QStringLiteral("");
        create(QStringLiteral(R"(INSERT INTO "Tsystem_setup" (setup_part, setup_srl, setup_key1, setup_key2,
                   setup_key3, setup_key4) VALUES (:vpart, :vsrl, :vkey1, :vkey2, :vkey3, :vkey4))"),
               {{"vpart", part},
                {"vsrl", srl},
                {"vkey1", keys.value(0)},
                {"vkey2", keys.value(1)},
                {"vkey3", keys.value(2)},
                {"vkey4", keys.value(3)}});
    };
    auto hasSetup = [&](const QString& part, const QString& srl) {
        return !missing(QStringLiteral(R"(SELECT setup_part FROM "Tsystem_setup"
                                         WHERE setup_part = :vpart AND setup_srl = :vsrl)"),
                        {{"vpart", part}, {"vsrl", srl}});
    };
    // `step` is set before each part, so the handler below can tell which one was running.
    try {
        Transaction tx(db);
        step = QStringLiteral("1");
        if (missing(QStringLiteral(R"(SELECT maker_srl FROM "maker" WHERE maker_srl = 1)"), {}))
            create(QStringLiteral(R"(INSERT INTO "maker" (maker_srl, name) VALUES (1, :vname))"),
                   {{"vname", QStringLiteral("제조사분류안됨")}});
        step = QStringLiteral("2");
        if (missing(QStringLiteral(R"(SELECT member_group_srl FROM "member_group" WHERE member_group_srl = 0)"), {}))
            create(QStringLiteral(R"(INSERT INTO "member_group" (member_group_srl, group_name, group_type)
                                    VALUES (0, :vname, 2))"),
                   {{"vname", QStringLiteral("그룹 미설정")}});
        step = QStringLiteral("3");
        if (!hasSetup(QStringLiteral("billprint"), workstationId))
            setupRow(QStringLiteral("billprint"), workstationId,
                     {QStringLiteral("없음"), QStringLiteral("br115200"), QStringLiteral("DIRECT"), QStringLiteral("0")});
        step = QStringLiteral("4");
        if (!hasSetup(QStringLiteral("a4preview"), workstationId))
            setupRow(QStringLiteral("a4preview"), workstationId, {QStringLiteral("사용안함")});
        step = QStringLiteral("4-1");
        {
            // The label settings are read as well as created, because the caller gets them in the
            // result. When the row is new, the result repeats the values just inserted, so a first
            // start and later ones report the same; change both places together.
            QSqlQuery q = db.select(QStringLiteral(R"(SELECT setup_key1, setup_key2, setup_key3 FROM "Tsystem_setup"
                                                     WHERE setup_part = 'labelprint' AND setup_srl = :vsetupsrl)"),
                                    ws);
            if (q.next()) {
                r.labelUse = q.value(0).toString();
                r.labelWidth = q.value(1).toString();
                r.labelHeight = q.value(2).toString();
            } else {
                setupRow(QStringLiteral("labelprint"), workstationId,
                         {QStringLiteral("N"), QStringLiteral("80"), QStringLiteral("40")});
                r.labelUse = QStringLiteral("N");
                r.labelWidth = QStringLiteral("80");
                r.labelHeight = QStringLiteral("40");
            }
        }
        step = QStringLiteral("5");
        if (!hasSetup(QStringLiteral("tmsserverip"), QStringLiteral("TMS")))
            setupRow(QStringLiteral("tmsserverip"), QStringLiteral("TMS"), {QString()});
        step = QStringLiteral("6");
        // Looked up by part alone, unlike the workstation's rows above: one row serves the whole
        // database, whatever its setup_srl.
        if (missing(QStringLiteral(R"(SELECT setup_part FROM "Tsystem_setup" WHERE setup_part = 'rackrow')"), {}))
            setupRow(QStringLiteral("rackrow"), QStringLiteral("0"), {QStringLiteral("4")});
        tx.commit();
    } catch (const std::exception&) {
        // Starts from a fresh result, since `created` and the label values may already describe
        // rows that were not committed. The error text is not passed on, only the step.
        r = DefaultRowsResult{};
        r.ok = false;
        r.failedStep = step;
    }
    return r;
}

} // namespace velmora
