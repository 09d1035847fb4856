#pragma once
// A fresh, migrated database for one test: SQLite in memory, or a schema of its own on
// the PostgreSQL server named by VELMORA_TEST_PG_* when VELMORA_TEST_DRIVER=QPSQL.

#include "core/database.h"

#include <memory>

namespace velmora::test {

bool usingPostgres();
// The staff password key of every test database (and of the key files tests write).
QByteArray testStaffKey();
DbConfig testConfig(const QString& schema = {});

class TestDatabase
{
public:
    // migrate = false leaves the database empty (no tables).
    explicit TestDatabase(bool migrate = true);
    ~TestDatabase();
    Database& db() { return *m_db; }
    // A second, independent connection to the same data (PostgreSQL, or a SQLite file).
    std::unique_ptr<Database> secondConnection() const;
    const DbConfig& config() const { return m_config; }

private:
    DbConfig m_config;
    QString m_tempFile;
    bool m_migrated;
    std::unique_ptr<Database> m_db;
};

} // namespace velmora::test
