#include "admin/batch_insert.h"

#include <QSqlError>
#include <algorithm>

namespace velmora {

namespace {

QStringList names(std::initializer_list<const char*> columns)
{
    QStringList out;
    for (const char* c : columns)
        out << QString::fromLatin1(c);
    return out;
}

} // namespace

BatchInsert::BatchInsert(Database& db, const QString& table, const QStringList& columns)
    : m_db(db), m_table(table), m_columns(columns)
{
    // Placeholders are looked up by name (by Qt and by SQLite) at a cost that grows with
    // their number, so a batch stays near five hundred of them. PostgreSQL's batches are
    // larger: there each statement is a round trip to the server.
    const qsizetype placeholders = db.dialect() == Dialect::PostgreSQL ? 5000 : 500;
    m_batch = std::clamp<qsizetype>(placeholders / std::max<qsizetype>(1, columns.size()), 1, 1000);
}

BatchInsert::BatchInsert(Database& db, const char* table, std::initializer_list<const char*> columns)
    : BatchInsert(db, QString::fromLatin1(table), names(columns))
{
}

void BatchInsert::add(const QVariantList& values)
{
    if (values.size() != m_columns.size())
        throw DbError(QStringLiteral("wrong number of values for %1").arg(m_table));
    for (const QVariant& v : values)
        m_values << (v.typeId() == QMetaType::QString && v.toString().isNull() ? QVariant(QStringLiteral(""))
                                                                               : v);
    if (m_values.size() >= m_batch * m_columns.size())
        flush();
}

void BatchInsert::flush()
{
    const qsizetype rows = m_values.size() / m_columns.size();
    if (rows == 0)
        return;
    if (rows != m_preparedRows) {
        QStringList tuples;
        for (qsizetype r = 0; r < rows; ++r) {
            QStringList marks;
            for (const QString& c : m_columns)
                marks << QStringLiteral(":v") + QString(c).remove(u'_') + u'_' + QString::number(r);
            tuples << u'(' + marks.join(QStringLiteral(", ")) + u')';
        }
        m_query = QSqlQuery(m_db.handle());
        if (!m_query.prepare(
                QStringLiteral(R"(INSERT INTO "%1" (%2) VALUES %3)")
                    .arg(m_table, m_columns.join(QStringLiteral(", ")), tuples.join(QStringLiteral(", ")))))
            throw DbError(
                QStringLiteral("prepare failed for %1: %2").arg(m_table, m_query.lastError().text()));
        m_preparedRows = rows;
    }
    // By position (each placeholder appears once, in order): a look-up by name is a
    // linear search per value, quadratic in the batch.
    for (qsizetype i = 0; i < m_values.size(); ++i)
        m_query.bindValue(int(i), m_values[i]);
    if (!m_query.exec())
        throw DbError(QStringLiteral("insert into %1 failed: %2").arg(m_table, m_query.lastError().text()));
    m_values.clear();
}

} // namespace velmora
