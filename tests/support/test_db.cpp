#include "support/test_db.h"

#include "core/schema.h"

#include <QDir>
#include <QFile>
#include <QUuid>
#include <stdexcept>

namespace velmora::test {

bool usingPostgres() { return qEnvironmentVariable("VELMORA_TEST_DRIVER") == u"QPSQL"; }

DbConfig testConfig(const QString& schema)
{
    DbConfig c;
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

TestDatabase::TestDatabase(bool migrate)
{
    if (usingPostgres()) {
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
    if (migrate)
        migrateSchema(*m_db);
}

TestDatabase::~TestDatabase()
{
    m_db.reset();
    if (usingPostgres()) {
        Database admin(testConfig());
        if (admin.open())
            admin.ExecCommand(QStringLiteral("DROP SCHEMA ") + m_config.schema + QStringLiteral(" CASCADE"));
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
