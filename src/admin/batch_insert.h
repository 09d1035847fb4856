#pragma once
// Many rows into one table as multi-row INSERTs of one prepared statement, reused: a
// round trip to the server per batch instead of per row. Used by the CSV import and the
// demo data, inside their transactions.

#include "core/database.h"

#include <QSqlQuery>
#include <QStringList>
#include <QVariantList>
#include <initializer_list>

namespace velmora {

class BatchInsert
{
public:
    BatchInsert(Database& db, const QString& table, const QStringList& columns);
    BatchInsert(Database& db, const char* table, std::initializer_list<const char*> columns);
    BatchInsert(const BatchInsert&) = delete;
    BatchInsert& operator=(const BatchInsert&) = delete;

    // One row, the values in the order of the columns. An empty text goes in as '' (the
    // text columns are NOT NULL), never as the driver's NULL. Throws DbError.
    void add(const QVariantList& values);
    // Writes what is left; call it before the transaction commits.
    void finish() { flush(); }

private:
    void flush();

    Database& m_db;
    QString m_table;
    QStringList m_columns;
    qsizetype m_batch = 1;
    QVariantList m_values;
    QSqlQuery m_query;
    qsizetype m_preparedRows = 0;
};

} // namespace velmora
