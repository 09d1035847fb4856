#pragma once
// The one database session of a program: connection, statement routines with named
// parameters, transactions that join, the server clock and key allocation.

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

namespace velmora {

// Named parameters without the leading colon: {{"vregdate", date}, {"vsaleno", 3}}.
using Params = QVariantMap;

enum class Dialect { SQLite, PostgreSQL };

struct SqliteWriteTurns;

struct DbConfig
{
    QString driver = QStringLiteral("QSQLITE"); // QSQLITE or QPSQL
    QString path;                               // SQLite file
    // PostgreSQL server, or several separated by commas ("db1,db2"): the program works on
    // the one that accepts writes, whichever that is at each connect.
    QString host;
    QString name = QStringLiteral("wexa");
    QString user = QStringLiteral("dba");
    QString password; // no default; never logged or shown
    int port = 5432;
    QList<int> ports; // one per host where they differ ("5432,5433"); empty: `port` for every host
    QString schema;   // PostgreSQL search_path, for tests that share one server
    // How long a statement waits for a lock held by another connection (SQLite: for the
    // write lock) before it fails; 0: PostgreSQL waits without limit, SQLite 10 s.
    int lockTimeoutMs = 0;
    // PostgreSQL: a statement running longer fails (0: no limit).
    int statementTimeoutMs = 0;
    // PostgreSQL TLS: libpq's sslmode (disable, prefer, require, verify-ca, verify-full;
    // empty: libpq's default) and the file of the root certificate the server's must chain to.
    QString sslMode;
    QString sslRootCert;
    // The key of the staff password look-up digest (32 bytes), from the key file beside the
    // settings file; never in the database. Empty: staff cannot log in by password.
    QByteArray staffKey;
    QString staffKeyPath; // where it was looked for, for messages
};

// libpq's parameters (key, value) of a connection to the configured PostgreSQL server(s),
// the password left out: every host in turn until one accepts writes, TCP keepalives and
// timeouts that notice a dead server within seconds, TLS. Empty, with the reason in *error,
// when the settings cannot make one.
using PgParameters = QList<std::pair<QByteArray, QString>>;
PgParameters PostgresParameters(const DbConfig& config, QString* error);
// The same as a libpq connection string: every value quoted, so no value adds a parameter.
QString PostgresConninfo(const PgParameters& parameters);

// A failed statement or connection. The text never holds the password.
class DbError : public std::runtime_error
{
public:
    explicit DbError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }

private:
    QString m_text;
};

struct ServerStamp
{
    QString date; // YYYYMMDD
    QString time; // HHNNSS
};

class Database
{
public:
    explicit Database(DbConfig config);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Connects; false with a password-free reason in *error.
    bool open(QString* error = nullptr);
    void close();
    bool isOpen() const;
    Dialect dialect() const { return m_dialect; }
    const DbConfig& config() const { return m_config; }
    QSqlDatabase handle() const;

    // Reconnects when the link is down (server restarted). Throws DbError when it cannot,
    // or when the link broke inside an open transaction.
    void EnsureConnected();

    // Opens a forward-only result; "0" when it opened, "-1" (query left inactive) on failure.
    QString OpenQuery(QSqlQuery& query, const QString& sql, const Params& params = {});
    // Opens a forward-only result or throws DbError.
    QSqlQuery select(const QString& sql, const Params& params = {});
    // First column of the first row, trimmed; `preset` when no row comes (status "0").
    QString QueryValue(const QString& sql, const Params& params, const QString& preset = {},
                       QString* status = nullptr);
    // Runs a change; returns the rows affected. Throws DbError.
    int ExecCommand(const QString& sql, const Params& params = {});
    // Binds value to every occurrence of :name in a prepared query.
    static void SetParam(QSqlQuery& query, const QString& name, const QVariant& value);

    // Transactions join: StartWork inside an open one starts nothing, and CommitWork
    // commits whatever is open. Prefer the Transaction object below.
    void StartWork();
    void CommitWork();
    void RollbackWork();
    bool inTransaction() const { return m_inTransaction; }
    quint64 transactionSerial() const { return m_txSerial; }
    // Statements sent so far (queries and changes); benchmarks count round trips with it.
    quint64 statementCount() const { return m_statements; }
    // Successful opens so far: a change tells that the connection was made anew (and what
    // was bound to the old one, such as LISTEN, is gone).
    quint64 openCount() const { return m_opens; }

    ServerStamp ServerDateTime();
    QDateTime serverNow();
    // Tests fix the server clock; an invalid value releases it.
    void pinClock(const QDateTime& at) { m_pinned = at; }

    // One more than the highest key (1 on an empty table). Inside a transaction the
    // allocation holds a lock on the table's key until commit, so two workstations never
    // hand out the same number.
    qint64 NextSerial(const QString& table, const QString& column, const QString& condition = {},
                      const Params& params = {});
    // Serialises writers of `name` until the open transaction ends (PostgreSQL advisory
    // lock; SQLite writers are serialised by BEGIN IMMEDIATE already).
    void lockKey(const QString& name);

    // Expression for the server's date / time inside a statement (YYYYMMDD / HHNNSS).
    QString sqlDate() const;
    QString sqlTime() const;
    // The same, or the pinned clock's value as a literal: a statement stamps its row without
    // reading the clock first.
    QString stampDateSql() const;
    QString stampTimeSql() const;
    // `column LIKE :name ESCAPE '\'` with the value escaped: % and _ match themselves.
    static QString likePattern(const QString& text, bool prefix = true);

private:
    QSqlQuery prepare(const QString& sql, const Params& params);
    QSqlQuery& cached(const QString& sql, const Params& params);
    static bool reusable(const QSqlQuery& q);
    static void bind(QSqlQuery& q, const QString& sql, const Params& params);
    bool execDirect(QSqlQuery& q, const QString& sql);
    void touch();
    [[noreturn]] void fail(const QString& what, const QSqlError& error, const QString& sql = {});

    DbConfig m_config;
    Dialect m_dialect;
    QString m_connectionName;
    bool m_inTransaction = false;
    quint64 m_txSerial = 0;
    quint64 m_statements = 0;
    quint64 m_opens = 0;
    QDateTime m_pinned;
    QHash<QString, QSqlQuery> m_cache;
    QElapsedTimer m_lastOk; // last statement the server answered
    bool m_suspect = false; // a statement failed since
    // SQLite: this program's connections to the file take turns at writing.
    std::shared_ptr<SqliteWriteTurns> m_writeTurns;
    bool m_holdsWriteTurn = false;
    void releaseWriteTurn();
};

// Joins an open transaction or begins one; rolls back in its destructor unless committed.
// A joined transaction leaves the commit to its owner.
class Transaction
{
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Database& m_db;
    bool m_owner = false;
    bool m_done = false;
    quint64 m_serial = 0;
};

// A text column as the windows show it: stored CHAR columns come back padded.
inline QString TrimmedText(const QSqlQuery& q, int i)
{
    return q.value(i).toString().trimmed();
}

} // namespace velmora
