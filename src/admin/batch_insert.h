#pragma once
// Many rows into one table, inside the caller's transaction: on PostgreSQL as COPY on the
// session's own connection (one pass of plain text, no statement to parse per batch), on
// SQLite as multi-row INSERTs of one prepared statement, reused. Used by the CSV import and
// the demo data.

#include "core/database.h"

#include <QByteArray>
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
    void insertRows();
    void copyRows();

    Database& m_db;
    QString m_table;
    QStringList m_columns;
    bool m_copy = false;
    // INSERT: the values of the rows not yet written.
    qsizetype m_batch = 1;
    QVariantList m_values;
    QSqlQuery m_query;
    qsizetype m_preparedRows = 0;
    // COPY: the rows not yet written, as COPY text.
    QByteArray m_text;
};

// One value as a field of PostgreSQL's COPY text format, appended to `out`: NULL as \N,
// backslash, tab, newline and carriage return escaped, text in UTF-8, bytes as bytea hex.
void AppendCopyField(QByteArray& out, const QVariant& value);

} // namespace velmora
