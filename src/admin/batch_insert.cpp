#include "admin/batch_insert.h"

#include <QSqlDriver>
#include <QSqlError>
#include <algorithm>
#include <libpq-fe.h>
#include <memory>
#include <utility>

namespace velmora {

namespace {

// COPY text goes to the server in pieces of about this size: large enough that the
// statement around it costs nothing, small enough to hold a few tables' worth at once.
constexpr qsizetype kCopyBytes = 4 << 20;

QStringList names(std::initializer_list<const char*> columns)
{
    QStringList out;
    for (const char* c : columns)
        out << QString::fromLatin1(c);
    return out;
}

struct ResultFree
{
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

// The libpq connection under Qt's PostgreSQL driver; null for any other driver.
PGconn* pgConnection(const QSqlDatabase& db)
{
    const QSqlDriver* driver = db.driver();
    const QVariant v = driver ? driver->handle() : QVariant();
    // Qt names the type after the struct behind libpq's typedef.
    if (!v.isValid() || (qstrcmp(v.typeName(), "pg_conn*") != 0 && qstrcmp(v.typeName(), "PGconn*") != 0))
        return nullptr;
    return *static_cast<PGconn* const*>(v.constData());
}

void appendEscaped(QByteArray& out, const QByteArray& text)
{
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char* escape = c == '\\'   ? "\\\\"
                             : c == '\t' ? "\\t"
                             : c == '\n' ? "\\n"
                             : c == '\r' ? "\\r"
                                         : nullptr;
        if (!escape)
            continue;
        out.append(text.constData() + from, i - from);
        out.append(escape);
        from = i + 1;
    }
    out.append(text.constData() + from, text.size() - from);
}

} // namespace

void AppendCopyField(QByteArray& out, const QVariant& value)
{
    if (!value.isValid() || value.isNull()) {
        out.append("\\N");
        return;
    }
    switch (value.typeId()) {
    case QMetaType::QString:
        appendEscaped(out, value.toString().toUtf8());
        return;
    case QMetaType::Int:
    case QMetaType::Short:
        out.append(QByteArray::number(value.toInt()));
        return;
    case QMetaType::LongLong:
    case QMetaType::Long:
        out.append(QByteArray::number(value.toLongLong()));
        return;
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        out.append(QByteArray::number(value.toULongLong()));
        return;
    case QMetaType::Bool:
        out.append(value.toBool() ? "t" : "f");
        return;
    case QMetaType::QByteArray:
        // bytea's hex form; its backslash is escaped like any other.
        out.append("\\\\x");
        out.append(value.toByteArray().toHex());
        return;
    default:
        if (!value.canConvert<QString>())
            throw DbError(QStringLiteral("no text form for a value of type %1")
                              .arg(QString::fromLatin1(value.typeName())));
        appendEscaped(out, value.toString().toUtf8());
    }
}

BatchInsert::BatchInsert(Database& db, const QString& table, const QStringList& columns)
    : m_db(db), m_table(table), m_columns(columns)
{
    m_copy = db.dialect() == Dialect::PostgreSQL && pgConnection(db.handle()) != nullptr;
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
    if (m_copy) {
        const qsizetype rowStart = m_text.size();
        try {
            for (qsizetype i = 0; i < values.size(); ++i) {
                if (i > 0)
                    m_text.append('\t');
                const QVariant& v = values[i];
                if (v.typeId() != QMetaType::QString) // a null text is '' too, which appends nothing
                    AppendCopyField(m_text, v);
                else
                    appendEscaped(m_text, v.toString().toUtf8());
            }
        } catch (const DbError&) {
            m_text.truncate(rowStart); // no half row goes to the server
            throw;
        }
        m_text.append('\n');
        if (m_text.size() >= kCopyBytes)
            flush();
        return;
    }
    for (const QVariant& v : values)
        m_values << (v.typeId() == QMetaType::QString && v.toString().isNull() ? QVariant(QStringLiteral(""))
                                                                               : v);
    if (m_values.size() >= m_batch * m_columns.size())
        flush();
}

void BatchInsert::flush()
{
    if (m_copy)
        copyRows();
    else
        insertRows();
}

void BatchInsert::copyRows()
{
    if (m_text.isEmpty())
        return;
    PGconn* conn = pgConnection(m_db.handle());
    if (!conn)
        throw DbError(QStringLiteral("insert into %1 failed: not connected").arg(m_table));
    const auto failed = [&](const QString& why) {
        return DbError(QStringLiteral("insert into %1 failed: %2").arg(m_table, why.trimmed()));
    };
    const auto connectionError = [&] { return failed(QString::fromUtf8(PQerrorMessage(conn))); };
    const QByteArray statement = QStringLiteral(R"(COPY "%1" (%2) FROM STDIN)")
                                     .arg(m_table, m_columns.join(QStringLiteral(", ")))
                                     .toUtf8();
    Result start(PQexec(conn, statement.constData()));
    if (!start || PQresultStatus(start.get()) != PGRES_COPY_IN)
        throw start ? failed(QString::fromUtf8(PQresultErrorMessage(start.get()))) : connectionError();
    start.reset();
    const QByteArray text = std::exchange(m_text, {});
    const bool sent = PQputCopyData(conn, text.constData(), int(text.size())) == 1;
    // Ending the copy (with an error when the data did not go) always brings the server's
    // answer, which leaves the connection ready for the rollback.
    if (PQputCopyEnd(conn, sent ? nullptr : "the rows could not be sent") != 1)
        throw connectionError();
    QString error = sent ? QString() : QString::fromUtf8(PQerrorMessage(conn));
    while (Result r{PQgetResult(conn)}) {
        if (PQresultStatus(r.get()) != PGRES_COMMAND_OK && error.isEmpty())
            error = QString::fromUtf8(PQresultErrorMessage(r.get()));
    }
    if (!error.isEmpty())
        throw failed(error);
}

void BatchInsert::insertRows()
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
