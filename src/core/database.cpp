#include "core/database.h"

#include <QAtomicInteger>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlRecord>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>

namespace velmora {

namespace {

QAtomicInteger<quint64> g_connectionCounter;

bool isValidIdentifier(const QString& s)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(s).hasMatch();
}

} // namespace

// The hub's and the office's connections are two connections of one program to one SQLite
// file. SQLite's own busy wait polls with growing sleeps, so a writer that starts its
// transactions back to back (a bulk price edit) starves the other; here writers of one
// program queue in arrival order instead. Other programs on the file still meet SQLite's
// busy wait.
struct SqliteWriteTurns
{
    std::mutex mutex;
    std::condition_variable turnChanged;
    quint64 next = 0;
    quint64 serving = 0;
    std::set<quint64> abandoned; // tickets whose holders stopped waiting

    bool take(int timeoutMs)
    {
        std::unique_lock lock(mutex);
        const quint64 mine = next++;
        if (turnChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return serving == mine; }))
            return true;
        abandoned.insert(mine);
        return false;
    }
    void release()
    {
        std::lock_guard lock(mutex);
        ++serving;
        while (abandoned.erase(serving))
            ++serving;
        turnChanged.notify_all();
    }

    static std::shared_ptr<SqliteWriteTurns> forFile(const QString& path)
    {
        static std::mutex registryMutex;
        static QHash<QString, std::weak_ptr<SqliteWriteTurns>> registry;
        std::lock_guard lock(registryMutex);
        std::shared_ptr<SqliteWriteTurns> turns = registry.value(path).lock();
        if (!turns) {
            turns = std::make_shared<SqliteWriteTurns>();
            registry.insert(path, turns);
        }
        return turns;
    }
};

Database::Database(DbConfig config)
    : m_config(std::move(config)),
      m_dialect(m_config.driver == u"QPSQL" ? Dialect::PostgreSQL : Dialect::SQLite),
      m_connectionName(QStringLiteral("velmora-%1").arg(++g_connectionCounter))
{
}

Database::~Database()
{
    close();
    QSqlDatabase::removeDatabase(m_connectionName);
}

namespace {

const QString kCertificateMessage = QStringLiteral(
    "데이터베이스 서버의 인증서를 확인할 수 없습니다. 설정 파일 [DATABASE]의 SslRootCert가 서버 "
    "인증서를 발급한 루트 인증서인지, 서버 주소가 인증서에 적힌 이름과 같은지 확인하세요.");

// libpq's words for a server certificate that does not verify (or a root file it cannot use).
bool isCertificateFailure(const QString& text)
{
    static const char* const kSigns[] = {"certificate verify failed",  "does not match host name",
                                         "root certificate file",      "could not read root certificate",
                                         "unable to get local issuer", "self-signed certificate",
                                         "self signed certificate",    "certificate has expired"};
    for (const char* sign : kSigns)
        if (text.contains(QLatin1String(sign), Qt::CaseInsensitive))
            return true;
    return false;
}

// libpq's quoting of a connection-string value: in single quotes, with \ and ' escaped.
QString conninfoQuoted(QString value)
{
    value.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + value + u'\'';
}

} // namespace

PgParameters PostgresParameters(const DbConfig& c, QString* error)
{
    const auto refuse = [error](const QString& why) {
        if (error)
            *error = why;
        return PgParameters{};
    };
    PgParameters out;
    QStringList hosts;
    if (!c.host.trimmed().isEmpty()) {
        for (const QString& host : c.host.split(u',')) {
            if (host.trimmed().isEmpty())
                return refuse(QStringLiteral("설정 파일 [SERVER_IP]의 IP \"%1\"에 빈 서버 주소가 있습니다.")
                                  .arg(c.host));
            hosts << host.trimmed();
        }
        out.append({"host", hosts.join(u',')});
    }
    QStringList ports;
    for (const int port : c.ports.isEmpty() ? QList<int>{c.port} : c.ports) {
        if (port < 1 || port > 65535)
            return refuse(
                QStringLiteral("설정 파일 [DATABASE]의 Port에 쓸 수 없는 포트 번호가 있습니다 (1~65535)."));
        ports << QString::number(port);
    }
    // libpq's rule: one port for every host, or one per host.
    if (ports.size() > 1 && ports.size() != hosts.size())
        return refuse(
            QStringLiteral("설정 파일 [DATABASE]의 Port는 포트 하나이거나 [SERVER_IP] IP의 서버마다 "
                           "하나씩이어야 합니다 (서버 %1개, 포트 %2개).")
                .arg(hosts.size())
                .arg(ports.size()));
    out.append({"port", ports.join(u',')});
    out.append({"dbname", c.name});
    out.append({"user", c.user});
    // After a failover the standby that took over is the one to work on; a server that only
    // reads (a standby, or a primary that was demoted) is passed over.
    out.append({"target_session_attrs", QStringLiteral("read-write")});
    // Per host: a dead first host delays the next only this long.
    out.append({"connect_timeout", QStringLiteral("3")});
    // A server machine that died sends no reset: an idle link is probed after 5 s and given
    // up after 3 unanswered probes a second apart, a request unanswered by TCP after 6 s.
    out.append({"keepalives", QStringLiteral("1")});
    out.append({"keepalives_idle", QStringLiteral("5")});
    out.append({"keepalives_interval", QStringLiteral("1")});
    out.append({"keepalives_count", QStringLiteral("3")});
    out.append({"tcp_user_timeout", QStringLiteral("6000")});
    // TLS: only known modes pass (the value comes from the settings file).
    const QString mode = c.sslMode.trimmed().toLower();
    if (!mode.isEmpty()) {
        static const QStringList kModes{QStringLiteral("disable"),   QStringLiteral("allow"),
                                        QStringLiteral("prefer"),    QStringLiteral("require"),
                                        QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
        if (!kModes.contains(mode))
            return refuse(QStringLiteral("설정 파일 [DATABASE]의 SslMode \"%1\"는 쓸 수 없는 값입니다 (%2).")
                              .arg(c.sslMode, kModes.join(QStringLiteral(", "))));
        out.append({"sslmode", mode});
    }
    if (!c.sslRootCert.isEmpty())
        out.append({"sslrootcert", c.sslRootCert});
    return out;
}

QString PostgresConninfo(const PgParameters& parameters)
{
    QStringList parts;
    for (const auto& [key, value] : parameters)
        parts << QString::fromLatin1(key) + u'=' + conninfoQuoted(value);
    return parts.join(u' ');
}

QSqlDatabase Database::handle() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

bool Database::open(QString* error)
{
    if (!QSqlDatabase::contains(m_connectionName))
        QSqlDatabase::addDatabase(m_config.driver, m_connectionName);
    QSqlDatabase db = handle();
    if (!db.isValid()) {
        if (error)
            *error = QStringLiteral("database driver %1 is not available").arg(m_config.driver);
        return false;
    }
    if (m_dialect == Dialect::SQLite) {
        db.setDatabaseName(m_config.path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1")
                                 .arg(m_config.lockTimeoutMs > 0 ? m_config.lockTimeoutMs : 10000));
        if (m_config.path != u":memory:" && !m_config.path.isEmpty()) {
            const QFileInfo file(m_config.path);
            m_writeTurns =
                SqliteWriteTurns::forFile(file.exists() ? file.canonicalFilePath() : file.absoluteFilePath());
        }
    } else {
        QString why;
        const PgParameters parameters = PostgresParameters(m_config, &why);
        if (parameters.isEmpty()) {
            if (error)
                *error = why;
            return false;
        }
        // Qt quotes host, database, user and password itself and passes the port as a
        // number; everything else goes as options, which Qt appends as they stand except
        // that it turns every ';' into a blank, so each is quoted here and a ';' refused.
        db.setHostName({});
        db.setPort(-1);
        db.setPassword(m_config.password);
        QStringList options;
        for (const auto& [key, value] : parameters) {
            if (key == "host") {
                db.setHostName(value);
            } else if (key == "dbname") {
                db.setDatabaseName(value);
            } else if (key == "user") {
                db.setUserName(value);
            } else if (key == "port" && !value.contains(u',')) {
                db.setPort(value.toInt());
            } else if (value.contains(u';')) {
                if (error)
                    *error = key == "sslrootcert"
                                 ? QStringLiteral(
                                       "설정 파일 [DATABASE]의 SslRootCert 경로에 ';'를 쓸 수 없습니다.")
                                 : QStringLiteral("데이터베이스 연결 설정 %1에 ';'를 쓸 수 없습니다.")
                                       .arg(QString::fromLatin1(key));
                return false;
            } else {
                options << QString::fromLatin1(key) + u'=' + conninfoQuoted(value);
            }
        }
        db.setConnectOptions(options.join(u';'));
    }
    if (!db.open()) {
        if (error) {
            const QString text = db.lastError().text();
            *error = isCertificateFailure(text)
                         ? kCertificateMessage + QStringLiteral(" (") + text.trimmed() + u')'
                         : text;
        }
        return false;
    }
    QSqlQuery q(db);
    if (m_dialect == Dialect::SQLite) {
        q.exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
        if (m_config.path != u":memory:")
            q.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
        // A commit reaches the disk before it returns: a device told OK after a power cut
        // must find its order (WAL with NORMAL may roll the last commits back).
        q.exec(QStringLiteral("PRAGMA synchronous = FULL"));
    } else {
        if (!m_config.schema.isEmpty() && isValidIdentifier(m_config.schema))
            q.exec(QStringLiteral("SET search_path TO %1").arg(m_config.schema));
        q.exec(QStringLiteral("SET client_min_messages TO warning"));
        // A waiting statement fails instead of holding its caller without limit.
        if (m_config.lockTimeoutMs > 0)
            q.exec(QStringLiteral("SET lock_timeout = %1").arg(m_config.lockTimeoutMs));
        if (m_config.statementTimeoutMs > 0)
            q.exec(QStringLiteral("SET statement_timeout = %1").arg(m_config.statementTimeoutMs));
    }
    m_inTransaction = false;
    ++m_opens;
    return true;
}

void Database::close()
{
    m_cache.clear();
    if (QSqlDatabase::contains(m_connectionName)) {
        QSqlDatabase db = handle();
        if (db.isOpen())
            db.close();
    }
    m_inTransaction = false;
    releaseWriteTurn();
}

void Database::releaseWriteTurn()
{
    if (m_holdsWriteTurn) {
        m_holdsWriteTurn = false;
        m_writeTurns->release();
    }
}

bool Database::isOpen() const
{
    return QSqlDatabase::contains(m_connectionName) && handle().isOpen();
}

void Database::EnsureConnected()
{
    bool alive = isOpen();
    if (alive && m_dialect == Dialect::PostgreSQL) {
        // The driver does not notice a restarted server until a statement fails, so ask it;
        // a link that answered a moment ago is taken as alive, which spares busy device
        // traffic a round trip per request.
        if (!m_suspect && m_lastOk.isValid() && m_lastOk.elapsed() < 250)
            return;
        QSqlQuery ping(handle());
        alive = ping.exec(QStringLiteral("SELECT 1"));
    }
    if (alive) {
        touch();
        return;
    }
    if (m_inTransaction) {
        m_inTransaction = false;
        close();
        throw DbError(QStringLiteral("database connection lost inside a transaction"));
    }
    close();
    QString error;
    if (!open(&error))
        throw DbError(error);
}

void Database::touch()
{
    m_suspect = false;
    m_lastOk.start();
}

void Database::fail(const QString& what, const QSqlError& error, const QString& sql)
{
    m_suspect = true;
    QString text = what + QStringLiteral(": ") + error.text();
    if (!sql.isEmpty())
        text += QStringLiteral(" [") + sql.simplified().left(200) + u']';
    throw DbError(text);
}

void Database::SetParam(QSqlQuery& query, const QString& name, const QVariant& value)
{
    // Text columns are NOT NULL; the drivers bind a null QString (an untouched field) as NULL.
    if (value.typeId() == QMetaType::QString && value.toString().isNull())
        query.bindValue(u':' + name, QStringLiteral(""));
    else
        query.bindValue(u':' + name, value);
}

QSqlQuery Database::prepare(const QString& sql, const Params& params)
{
    QSqlQuery q(handle());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        fail(QStringLiteral("prepare failed"), q.lastError(), sql);
    bind(q, sql, params);
    return q;
}

void Database::bind(QSqlQuery& q, const QString& sql, const Params& params)
{
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        if (sql.contains(u':' + it.key()))
            SetParam(q, it.key(), it.value());
}

bool Database::reusable(const QSqlQuery& q)
{
    // A kept statement shares its result with the copies select() handed out: it may run
    // again only once its last result was read to the end or finished.
    return !q.isActive() || q.at() == QSql::AfterLastRow;
}

QSqlQuery& Database::cached(const QString& sql, const Params& params)
{
    // Statements keep their prepared form for the connection's life; on PostgreSQL that
    // saves a PREPARE and a DEALLOCATE round trip per statement.
    auto it = m_cache.find(sql);
    if (it == m_cache.end()) {
        if (m_cache.size() > 500)
            m_cache.clear();
        it = m_cache.insert(sql, prepare(sql, params));
    } else if (!reusable(*it)) {
        // Still being read (a nested loop over the same statement): a fresh one for this
        // call; the reader keeps the old result.
        *it = prepare(sql, params);
    } else {
        bind(*it, sql, params);
    }
    return *it;
}

bool Database::execDirect(QSqlQuery& q, const QString& sql)
{
    q = QSqlQuery(handle());
    q.setForwardOnly(true);
    return q.exec(sql);
}

QString Database::OpenQuery(QSqlQuery& query, const QString& sql, const Params& params)
{
    try {
        query = select(sql, params);
        return QStringLiteral("0");
    } catch (const DbError&) {
        query = QSqlQuery();
        return QStringLiteral("-1");
    }
}

QSqlQuery Database::select(const QString& sql, const Params& params)
{
    ++m_statements;
    QSqlQuery q;
    if (params.isEmpty()) {
        if (!execDirect(q, sql))
            fail(QStringLiteral("query failed"), q.lastError(), sql);
        touch();
        return q;
    }
    if (m_dialect == Dialect::SQLite) {
        // In process: nothing to save. A kept statement left unread would hold its read
        // snapshot (and table locks) after the caller is done.
        q = prepare(sql, params);
        if (!q.exec())
            fail(QStringLiteral("query failed"), q.lastError(), sql);
        touch();
        return q;
    }
    QSqlQuery& kept = cached(sql, params);
    if (!kept.exec())
        fail(QStringLiteral("query failed"), kept.lastError(), sql);
    touch();
    // The caller reads a copy that shares the kept statement's result (cached() prepares
    // a fresh one while that result is still being read). A result left unread holds
    // nothing on the server: the driver reads it off before the next statement.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QSqlQuery shared(kept);
    QT_WARNING_POP
    return shared;
}

QString Database::QueryValue(const QString& sql, const Params& params, const QString& preset, QString* status)
{
    ++m_statements;
    QSqlQuery direct;
    QSqlQuery* q = &direct;
    if (params.isEmpty()) {
        if (!execDirect(direct, sql))
            fail(QStringLiteral("query failed"), direct.lastError(), sql);
    } else {
        q = &cached(sql, params);
        if (!q->exec())
            fail(QStringLiteral("query failed"), q->lastError(), sql);
    }
    touch();
    if (status)
        status->clear();
    QString value = preset;
    // A NULL (an aggregate over no rows) reads as empty on every driver.
    if (q->next())
        value = q->value(0).isNull() ? QString() : q->value(0).toString().trimmed();
    else if (status)
        *status = QStringLiteral("0");
    q->finish();
    return value;
}

int Database::ExecCommand(const QString& sql, const Params& params)
{
    ++m_statements;
    if (params.isEmpty()) {
        QSqlQuery q;
        if (!execDirect(q, sql))
            fail(QStringLiteral("command failed"), q.lastError(), sql);
        return q.numRowsAffected();
    }
    QSqlQuery& q = cached(sql, params);
    if (!q.exec())
        fail(QStringLiteral("command failed"), q.lastError(), sql);
    touch();
    const int n = q.numRowsAffected();
    q.finish();
    return n;
}

void Database::StartWork()
{
    if (m_inTransaction)
        return;
    if (m_writeTurns) {
        if (!m_writeTurns->take(m_config.lockTimeoutMs > 0 ? m_config.lockTimeoutMs : 10000))
            throw DbError(
                QStringLiteral("begin failed: database is locked (another writer of this program)"));
        m_holdsWriteTurn = true;
    }
    QSqlQuery q(handle());
    // IMMEDIATE takes SQLite's write lock up front, so key reads inside are not stale.
    const QString begin =
        m_dialect == Dialect::SQLite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN");
    if (!q.exec(begin)) {
        releaseWriteTurn();
        fail(QStringLiteral("begin failed"), q.lastError());
    }
    m_inTransaction = true;
    ++m_txSerial;
}

void Database::CommitWork()
{
    if (!m_inTransaction)
        return;
    QSqlQuery q(handle());
    if (!q.exec(QStringLiteral("COMMIT"))) {
        const QSqlError e = q.lastError();
        RollbackWork();
        fail(QStringLiteral("commit failed"), e);
    }
    m_inTransaction = false;
    releaseWriteTurn();
}

void Database::RollbackWork()
{
    if (!m_inTransaction)
        return;
    m_inTransaction = false;
    QSqlQuery q(handle());
    q.exec(QStringLiteral("ROLLBACK"));
    releaseWriteTurn();
}

QDateTime Database::serverNow()
{
    if (m_pinned.isValid())
        return m_pinned;
    const QString sql = m_dialect == Dialect::SQLite
                            ? QStringLiteral("SELECT strftime('%Y%m%d%H%M%S', 'now', 'localtime')")
                            : QStringLiteral("SELECT to_char(clock_timestamp(), 'YYYYMMDDHH24MISS')");
    const QString v = QueryValue(sql, {});
    const QDateTime t = QDateTime::fromString(v, QStringLiteral("yyyyMMddHHmmss"));
    if (!t.isValid())
        throw DbError(QStringLiteral("server clock unreadable"));
    return t;
}

ServerStamp Database::ServerDateTime()
{
    const QDateTime t = serverNow();
    return {t.toString(QStringLiteral("yyyyMMdd")), t.toString(QStringLiteral("HHmmss"))};
}

void Database::lockKey(const QString& name)
{
    if (m_dialect != Dialect::PostgreSQL || !m_inTransaction)
        return;
    ++m_statements;
    QSqlQuery& q = cached(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext(:vkey))"), {{"vkey", name}});
    if (!q.exec())
        fail(QStringLiteral("lock failed"), q.lastError());
    touch();
    q.finish();
}

qint64 Database::NextSerial(const QString& table, const QString& column, const QString& condition,
                            const Params& params)
{
    if (!isValidIdentifier(table) || !isValidIdentifier(column))
        throw DbError(QStringLiteral("invalid key name"));
    lockKey(table + u'.' + column);
    QString sql = QStringLiteral("SELECT COALESCE(MAX(%1) + 1, 1) FROM \"%2\"").arg(column, table);
    if (!condition.isEmpty())
        sql += QStringLiteral(" WHERE ") + condition;
    bool ok = false;
    const qint64 v = QueryValue(sql, params, QStringLiteral("1")).toLongLong(&ok);
    return ok ? v : 1;
}

QString Database::sqlDate() const
{
    return m_dialect == Dialect::SQLite ? QStringLiteral("strftime('%Y%m%d', 'now', 'localtime')")
                                        : QStringLiteral("to_char(clock_timestamp(), 'YYYYMMDD')");
}

QString Database::sqlTime() const
{
    return m_dialect == Dialect::SQLite ? QStringLiteral("strftime('%H%M%S', 'now', 'localtime')")
                                        : QStringLiteral("to_char(clock_timestamp(), 'HH24MISS')");
}

QString Database::stampDateSql() const
{
    // Digits only: safe as a literal.
    return m_pinned.isValid() ? QString(u'\'' + m_pinned.toString(QStringLiteral("yyyyMMdd")) + u'\'')
                              : sqlDate();
}

QString Database::stampTimeSql() const
{
    return m_pinned.isValid() ? QString(u'\'' + m_pinned.toString(QStringLiteral("HHmmss")) + u'\'')
                              : sqlTime();
}

QString Database::likePattern(const QString& text, bool prefix)
{
    QString e = text;
    e.replace(u'\\', QStringLiteral("\\\\"))
        .replace(u'%', QStringLiteral("\\%"))
        .replace(u'_', QStringLiteral("\\_"));
    return prefix ? QString(e + u'%') : QString(u'%' + e + u'%');
}

Transaction::Transaction(Database& db) : m_db(db)
{
    m_owner = !db.inTransaction();
    db.StartWork();
    m_serial = db.transactionSerial();
}

Transaction::~Transaction()
{
    if (m_done)
        return;
    // An unfinished inner part leaves the whole transaction unfit to commit.
    if (m_db.inTransaction() && m_db.transactionSerial() == m_serial)
        m_db.RollbackWork();
}

void Transaction::commit()
{
    if (!m_db.inTransaction() || m_db.transactionSerial() != m_serial)
        throw DbError(QStringLiteral("the transaction was rolled back before its commit"));
    m_done = true;
    if (m_owner)
        m_db.CommitWork();
}

} // namespace velmora
