#include "support/test_db.h"

#include "core/schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QUuid>
#include <stdexcept>

namespace velmora::test {

namespace {

// Migrating a PostgreSQL schema costs about a fifth of a second of server time and nearly
// every test case makes one, so the PostgreSQL suite spent most of its time there. A schema
// that still has exactly what the migrations made (tables, columns, defaults, keys, indexes,
// triggers, functions, version rows) is emptied and handed to the next test of the same
// process instead of being dropped; one a test changed is dropped as before.
// What a test could have changed in a schema, read cheaply: relations with their column
// counts (dropped columns included), triggers and checks, and the version rows.
QString schemaShape(Database& db, const QString& schema)
{
    const QString sql = QStringLiteral(R"(
        SELECT md5(string_agg(format('%s:%s:%s:%s:%s:%s', c.relname, c.relkind, c.relnatts, c.relhastriggers,
                                     c.relchecks, (SELECT count(*) FROM pg_attribute a
                                                    WHERE a.attrelid = c.oid AND a.attnum > 0 AND a.attisdropped)),
                              ',' ORDER BY c.relname)
                   || (SELECT string_agg(version::text, ',' ORDER BY version) FROM %1."schema_version"))
          FROM pg_class c WHERE c.relnamespace = (SELECT oid FROM pg_namespace WHERE nspname = :vschema))");
    return db.QueryValue(sql.arg(schema), {{"vschema", schema}});
}

struct SchemaPool
{
    QStringList free;
    QString pristineShape;
    bool dropAtExit = false;
};

SchemaPool& schemaPool()
{
    static SchemaPool pool;
    return pool;
}

void dropSchema(Database& admin, const QString& schema)
{
    admin.ExecCommand(QStringLiteral("DROP SCHEMA ") + schema + QStringLiteral(" CASCADE"));
}

// Runs while the application object still exists, so the SQL driver is still usable.
void dropPooledSchemas()
{
    SchemaPool& pool = schemaPool();
    Database admin(testConfig());
    if (admin.open()) {
        for (const QString& schema : std::as_const(pool.free)) {
            try {
                dropSchema(admin, schema);
            } catch (const DbError&) {
            }
        }
    }
    pool.free.clear();
}

// Empties a migrated schema for reuse; false when it no longer has the migrations' shape.
bool emptyForReuse(Database& admin, const QString& schema)
{
    SchemaPool& pool = schemaPool();
    if (pool.pristineShape.isEmpty() || schemaShape(admin, schema) != pool.pristineShape)
        return false;
    // No table has foreign keys, so the order does not matter; DELETE on the few rows a test
    // leaves is cheaper than TRUNCATE's new files. One round trip for all.
    const QString deletes = admin.QueryValue(
        QStringLiteral("SELECT string_agg(format('DELETE FROM %I.%I', schemaname, tablename), '; ') FROM pg_tables "
                       "WHERE schemaname = :vschema AND tablename <> 'schema_version'"),
        {{"vschema", schema}});
    if (!deletes.isEmpty())
        admin.ExecCommand(QStringLiteral("BEGIN; ") + deletes + QStringLiteral("; COMMIT"));
    return true;
}

} // namespace

bool usingPostgres() { return qEnvironmentVariable("VELMORA_TEST_DRIVER") == u"QPSQL"; }

QByteArray testStaffKey()
{
    return QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
}

DbConfig testConfig(const QString& schema)
{
    DbConfig c;
    c.staffKey = testStaffKey();
    if (usingPostgres()) {
        c.driver = QStringLiteral("QPSQL");
        c.host = qEnvironmentVariable("VELMORA_TEST_PG_HOST", QStringLiteral("127.0.0.1"));
        c.port = qEnvironmentVariable("VELMORA_TEST_PG_PORT", QStringLiteral("5432")).toInt();
        c.name = qEnvironmentVariable("VELMORA_TEST_PG_DB", QStringLiteral("velmora_test"));
        c.user = qEnvironmentVariable("VELMORA_TEST_PG_USER", QStringLiteral("dba"));
        c.password = qEnvironmentVariable("VELMORA_TEST_PG_PASSWORD");
        c.schema = schema;
    } else {
        c.driver = QStringLiteral("QSQLITE");
        c.path = QStringLiteral(":memory:");
    }
    return c;
}

TestDatabase::TestDatabase(bool migrate) : m_migrated(migrate)
{
    SchemaPool& pool = schemaPool();
    bool reused = false;
    if (usingPostgres() && migrate && !pool.free.isEmpty()) {
        m_config = testConfig(pool.free.takeLast());
        reused = true;
    } else if (usingPostgres()) {
        const QString schema = QStringLiteral("t_") + QUuid::createUuid().toString(QUuid::Id128).left(16);
        {
            Database admin(testConfig());
            QString error;
            if (!admin.open(&error))
                throw std::runtime_error("cannot reach the test PostgreSQL server: " + error.toStdString());
            admin.ExecCommand(QStringLiteral("CREATE SCHEMA ") + schema);
        }
        m_config = testConfig(schema);
    } else {
        // A file, so that second connections see the same data.
        m_tempFile = QDir::temp().filePath(QStringLiteral("velmora-test-%1.sqlite")
                                               .arg(QUuid::createUuid().toString(QUuid::Id128)));
        m_config = testConfig();
        m_config.path = m_tempFile;
    }
    m_db = std::make_unique<Database>(m_config);
    QString error;
    if (!m_db->open(&error))
        throw std::runtime_error("cannot open the test database: " + error.toStdString());
    if (migrate && !reused) {
        migrateSchema(*m_db);
        if (usingPostgres() && pool.pristineShape.isEmpty())
            pool.pristineShape = schemaShape(*m_db, m_config.schema);
    }
}

TestDatabase::~TestDatabase()
{
    m_db.reset();
    if (usingPostgres()) {
        Database admin(testConfig());
        if (!admin.open())
            return;
        try {
            if (m_migrated && QCoreApplication::instance() && emptyForReuse(admin, m_config.schema)) {
                SchemaPool& pool = schemaPool();
                pool.free.append(m_config.schema);
                if (!pool.dropAtExit) {
                    qAddPostRoutine(dropPooledSchemas);
                    pool.dropAtExit = true;
                }
                return;
            }
            dropSchema(admin, m_config.schema);
        } catch (const DbError& e) {
            qWarning("test schema %s not cleaned up: %s", qPrintable(m_config.schema), e.what());
        }
    } else if (!m_tempFile.isEmpty()) {
        QFile::remove(m_tempFile);
        QFile::remove(m_tempFile + QStringLiteral("-wal"));
        QFile::remove(m_tempFile + QStringLiteral("-shm"));
    }
}

std::unique_ptr<Database> TestDatabase::secondConnection() const
{
    auto db = std::make_unique<Database>(m_config);
    if (!db->open())
        throw std::runtime_error("cannot open a second connection");
    return db;
}

} // namespace velmora::test
