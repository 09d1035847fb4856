/*
 * Keeps a second PostgreSQL connection that listens on channels named base plus schema, and emits
 * a signal for each notification that matches. The work is a state machine on one Link:
 * startConnect() opens it, advance() moves it on whenever the socket is ready, connected() asks
 * for the schema, sendNext() sends the missing LISTENs, and finished() handles each answer. Any
 * failure ends in drop(), which clears the link and leaves the timer's next tick to connect anew.
 * One statement batch is in flight at a time, under a deadline. Sending a notification goes
 * through the caller's own Database session instead.
 */
#include "core/db_notifications.h"

#include "core/database.h"
#include "core/log_line.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QSqlError>
#include <QTimer>
#include <algorithm>
#include <libpq-fe.h>
#include <poll.h>
#include <utility>
#include <vector>

namespace velmora {

namespace {

// The pause between ticks. With kDeadlineMs it bounds how long a silent link goes unnoticed: up to
// 3 s until the next check is sent, then 5 s without an answer, so about 8 s.
constexpr int kCheckMs = 3000;
// How long the server may take to answer a check or to accept the connection.
constexpr int kDeadlineMs = 5000;
// How long listen() waits for the server.
constexpr int kListenWaitMs = 5000;

// What the statement in flight is for. Unscoped, so that the values convert to the int that
// inFlight, send() and finished() use.
enum What { None = 0, Schema, Listen, Check };

struct ConnectionFree
{
    void operator()(PGconn* c) const { PQfinish(c); }
};

QString errorOf(const PGconn* c)
{
    return c ? QString::fromUtf8(PQerrorMessage(c)).trimmed() : QStringLiteral("out of memory");
}

// An identifier quoted for the statement text (a channel or schema name never comes from
// outside, but quoting keeps its case and any character safe).
QByteArray quoted(PGconn* c, const QString& name)
{
    // libpq allocates the quoted copy, so it is copied out and given back with PQfreemem; on
    // failure the result is empty.
    const QByteArray utf8 = name.toUtf8();
    char* q = PQescapeIdentifier(c, utf8.constData(), size_t(utf8.size()));
    if (!q)
        return {};
    QByteArray out(q);
    PQfreemem(q);
    return out;
}

} // namespace

// State of the listening connection. The phase goes Down, Connecting, Ready, and back to Down on
// any failure; inFlight is set only while Ready.
struct DbNotifications::Link
{
    enum class Phase { Down, Connecting, Ready };
    std::unique_ptr<PGconn, ConnectionFree> conn;
    QSocketNotifier* reader = nullptr; // children of the owner, made anew with the socket
    QSocketNotifier* writer = nullptr;
    int socket = -1;
    Phase phase = Phase::Down;
    PostgresPollingStatusType want = PGRES_POLLING_WRITING;
    bool flushing = false; // part of a statement still waits to be written
    int inFlight = None;
    QStringList sending; // the bases the LISTEN in flight covers, with those listened to before
    QString error;
    QString value;

    void retireNotifiers()
    {
        // This can run inside a notifier's own activated signal (advance() calling drop()), so the
        // notifiers are disabled at once but deleted later. It must come before the connection is
        // freed, because PQfinish closes the descriptor they watch.
        for (QSocketNotifier* n : {reader, writer})
            if (n) {
                n->setEnabled(false);
                n->deleteLater();
            }
        reader = writer = nullptr;
        socket = -1;
    }
};

// Connects to nothing yet: the timer first starts in listen(), so an object that never listens
// opens no connection.
DbNotifications::DbNotifications(Database& db, QObject* parent)
    : QObject(parent), m_db(db), m_link(std::make_unique<Link>()), m_timer(new QTimer(this)),
      m_deadline(new QTimer(this)), m_deadlineMs(kDeadlineMs)
{
    m_timer->setInterval(kCheckMs);
    connect(m_timer, &QTimer::timeout, this, &DbNotifications::tick);
    m_deadline->setSingleShot(true);
    connect(m_deadline, &QTimer::timeout, this, [this] {
        drop(QStringLiteral("no answer from the database server within %1 ms").arg(m_deadlineMs));
    });
}

DbNotifications::~DbNotifications()
{
    // libpq's goodbye to the server is written without waiting (non-blocking connection).
    m_link->retireNotifiers();
    m_link->conn.reset();
}

void DbNotifications::setCheckInterval(int ms)
{
    m_timer->setInterval(ms);
}

// Applies from the next connect or statement; a deadline already running keeps its old length.
void DbNotifications::setCheckDeadline(int ms)
{
    m_deadlineMs = ms;
}

qint64 DbNotifications::listenerBackend() const
{
    const Link& l = *m_link;
    return l.conn && l.phase == Link::Phase::Ready ? PQbackendPID(l.conn.get()) : 0;
}

// True when every wanted base is listened to. An empty schema means the first answer on this
// connection is still due, so the channel names cannot be built yet.
bool DbNotifications::settled() const
{
    const Link& l = *m_link;
    if (!l.conn || l.phase != Link::Phase::Ready || m_schema.isEmpty())
        return false;
    for (const QString& base : m_bases)
        if (!m_listening.contains(base))
            return false;
    return true;
}

bool DbNotifications::listen(const QString& base)
{
    if (m_db.dialect() != Dialect::PostgreSQL)
        return false;
    // The base stays registered even when this call returns false, so later ticks go on trying to
    // listen to it.
    if (!m_bases.contains(base))
        m_bases.append(base);
    if (!m_timer->isActive())
        m_timer->start();
    Link& l = *m_link;
    if (!l.conn)
        startConnect();
    else if (l.phase == Link::Phase::Ready && l.inFlight == None)
        sendNext();

    // Waits here (bounded) so the owner reads its lists after the channels are heard.
    QPointer<DbNotifications> self(this);
    // Keeps sendNext() from emitting reconnected() while the caller is still inside listen() and
    // will read its data afterwards anyway.
    m_waiting = true;
    const QDeadlineTimer until(kListenWaitMs);
    // Drives the state machine by hand, since blocking here keeps the deadline timer from firing;
    // `until` is the limit instead. A drop() clears conn and ends the loop. On a timeout the
    // connection is kept and the event loop carries it on.
    while (l.conn && !settled() && !until.hasExpired()) {
        // Reached, for example, when the base was added while a check was in flight: finished()
        // sends nothing after a check, so the LISTEN is sent from here.
        if (l.phase == Link::Phase::Ready && l.inFlight == None) {
            sendNext();
            continue;
        }
        // The socket is asked for on each turn because libpq may change it while it goes through
        // hosts and addresses.
        pollfd p{PQsocket(l.conn.get()), 0, 0};
        if (p.fd < 0)
            break;
        if (l.phase == Link::Phase::Connecting)
            p.events = l.want == PGRES_POLLING_READING ? POLLIN : POLLOUT;
        else
            p.events = short(POLLIN | (l.flushing ? POLLOUT : 0));
        if (::poll(&p, 1, int(std::min<qint64>(until.remainingTime(), 100))) > 0) {
            advance();
            if (!self)
                return false;
        }
    }
    m_waiting = false;
    const bool ok = settled();
    // After a timeout the flag stays set, so reconnected() is emitted once the channels are heard
    // at last, and the owner learns that it must read then.
    if (ok)
        m_announce = false; // the owner reads what it needs after this answer
    return ok;
}

qint64 DbNotifications::ownBackend()
{
    if (m_db.dialect() != Dialect::PostgreSQL || !m_db.isOpen())
        return 0;
    // The backend number belongs to one connection, so it is asked for again once openCount() has
    // moved on. On failure nothing is remembered, and the next call asks again.
    if (m_ownBackendOf != m_db.openCount()) {
        try {
            m_ownBackend = m_db.QueryValue(QStringLiteral("SELECT pg_backend_pid()"), {}).toLongLong();
            m_ownBackendOf = m_db.openCount();
        } catch (const DbError&) {
            return 0;
        }
    }
    return m_ownBackend;
}

// Does one thing per tick: connect, send missing LISTENs, or check. The check's answer is not
// used; its purpose is that a dead link leaves it unanswered until the deadline drops the
// connection.
void DbNotifications::tick()
{
    Link& l = *m_link;
    if (!l.conn) {
        startConnect();
        return;
    }
    if (l.phase != Link::Phase::Ready || l.inFlight != None)
        return; // an answer is awaited; its deadline runs
    if (!settled())
        sendNext();
    else
        send("SELECT 1", Check);
}

void DbNotifications::startConnect()
{
    Link& l = *m_link;
    const DbConfig& c = m_db.config();
    // The same servers, keepalives and TLS as the owner's connection: after a failover both
    // find the standby that took over.
    QString why;
    const PgParameters parameters = PostgresParameters(c, &why);
    if (parameters.isEmpty()) {
        drop(why);
        return;
    }
    // libpq's asynchronous connect keeps no connect_timeout: a host that never answers (a
    // machine without power) holds an attempt until the deadline drops it. Each attempt
    // starts one host further on, so such a host never keeps the next one out of reach.
    const auto rotated = [this](const QString& list) {
        QStringList items = list.split(u',');
        // With hosts "a,b,c" and m_attempts at 4, by is 1 and the list becomes "b,c,a". A list of
        // ports turns by the same count, so each port stays with its host. split() returns at
        // least one item, so the modulo never divides by zero.
        const qsizetype by = qsizetype(m_attempts % quint64(items.size()));
        return (items.mid(by) + items.mid(0, by)).join(u',');
    };
    const bool perHostPorts = std::any_of(parameters.begin(), parameters.end(), [](const auto& p) {
        return p.first == "port" && p.second.contains(u',');
    });
    std::vector<std::pair<QByteArray, QByteArray>> pairs;
    for (const auto& [key, value] : parameters)
        pairs.emplace_back(key, key == "host" || (key == "port" && perHostPorts) ? rotated(value).toUtf8()
                                                                                 : value.toUtf8());
    ++m_attempts;
    pairs.emplace_back("password", c.password.toUtf8());
    pairs.emplace_back("application_name", "velmora notifications");
    pairs.emplace_back("client_encoding", "UTF8");
    // These arrays point into the byte arrays of `pairs`, which must stay alive and unchanged
    // until the call below. libpq finds the end of both by the null entry. The final 0 keeps it
    // from expanding a database name as a connection string.
    std::vector<const char*> keys, values;
    for (const auto& [key, value] : pairs) {
        keys.push_back(key.constData());
        values.push_back(value.constData());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    l.conn.reset(PQconnectStartParams(keys.data(), values.data(), 0));
    // A failed start can still return an object, which holds the error text and must be freed;
    // drop() does that after the text has been copied.
    if (!l.conn || PQstatus(l.conn.get()) == CONNECTION_BAD) {
        drop(errorOf(l.conn.get()));
        return;
    }
    // The server's own words on a dropped link are not printed; drop() says it once.
    PQsetNoticeProcessor(
        l.conn.get(), [](void*, const char*) {}, nullptr);
    l.phase = Link::Phase::Connecting;
    l.want = PGRES_POLLING_WRITING; // as libpq asks before its first poll
    m_deadline->start(m_deadlineMs);
    watchSocket();
}

void DbNotifications::watchSocket()
{
    Link& l = *m_link;
    const int socket = l.conn ? PQsocket(l.conn.get()) : -1;
    // While connecting, libpq may move to another socket for the next host or address; notifiers
    // on the old one would never wake this connection.
    if (socket != l.socket) {
        l.retireNotifiers();
        if (socket < 0)
            return;
        l.socket = socket;
        l.reader = new QSocketNotifier(qintptr(socket), QSocketNotifier::Read, this);
        l.writer = new QSocketNotifier(qintptr(socket), QSocketNotifier::Write, this);
        connect(l.reader, &QSocketNotifier::activated, this, &DbNotifications::advance);
        connect(l.writer, &QSocketNotifier::activated, this, &DbNotifications::advance);
    }
    if (!l.reader)
        return;
    const bool connecting = l.phase == Link::Phase::Connecting;
    l.reader->setEnabled(!connecting || l.want == PGRES_POLLING_READING);
    // An idle socket is nearly always writable, so the write notifier is on only while there is
    // something to write; otherwise it would fire without end.
    l.writer->setEnabled(connecting ? l.want == PGRES_POLLING_WRITING : l.flushing);
}

// Called by the notifiers and by the loop in listen(). Signals emitted on the way may delete this
// object or drop the link, hence the checks of `self` and conn after each such step; `l` must not
// be touched once `self` is null.
void DbNotifications::advance()
{
    Link& l = *m_link;
    if (!l.conn)
        return;
    PGconn* c = l.conn.get();
    if (l.phase == Link::Phase::Connecting) {
        l.want = PQconnectPoll(c);
        if (l.want == PGRES_POLLING_FAILED)
            drop(errorOf(c));
        else if (l.want == PGRES_POLLING_OK)
            connected();
        else
            watchSocket();
        return;
    }
    if (l.flushing) {
        const int left = PQflush(c);
        if (left < 0) {
            drop(errorOf(c));
            return;
        }
        // PQflush returns 1 while data remains, 0 when all is written and -1 on failure.
        l.flushing = left == 1;
    }
    if (!PQconsumeInput(c)) {
        drop(errorOf(c)); // the server went away (restarted, or the link was cut)
        return;
    }
    QPointer<DbNotifications> self(this);
    deliver();
    if (!self || !l.conn)
        return;
    // PQgetResult would block while PQisBusy is true. A batch gives one result per statement and
    // then null: a SET followed by SELECT current_schema() gives two, and the value comes from the
    // second. An error in either fails the batch.
    while (l.conn && l.inFlight != None && !PQisBusy(l.conn.get())) {
        PGresult* r = PQgetResult(l.conn.get());
        if (!r) {
            const int what = l.inFlight;
            // Cleared before finished(), which may send the next statement and set it again.
            l.inFlight = None;
            m_deadline->stop();
            finished(what, l.error.isEmpty(), l.value);
            if (!self)
                return;
            continue;
        }
        const ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_TUPLES_OK && PQntuples(r) > 0)
            l.value = QString::fromUtf8(PQgetvalue(r, 0, 0));
        else if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
            l.error = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
        PQclear(r);
    }
    if (!l.conn)
        return;
    // Reading the results may also have taken in notifications that arrived with them; without
    // this call they would wait for the next socket event.
    deliver();
    if (!self || !l.conn)
        return;
    if (PQstatus(l.conn.get()) == CONNECTION_BAD) {
        drop(errorOf(l.conn.get()));
        return;
    }
    watchSocket();
}

void DbNotifications::connected()
{
    Link& l = *m_link;
    l.phase = Link::Phase::Ready;
    m_deadline->stop();
    PQsetnonblocking(l.conn.get(), 1);
    // A LISTEN belongs to its server session, so a new connection starts with none, and the schema
    // is asked for again.
    m_listening.clear();
    m_schema.clear();
    m_announce = true;
    QByteArray sql;
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    const QString schema = m_db.config().schema;
    // As the owner's connection reads it (an unquoted name folds to lower case).
    if (!schema.isEmpty() && identifier.match(schema).hasMatch())
        sql = "SET search_path TO " + quoted(l.conn.get(), schema.toLower()) + "; ";
    send(sql + "SELECT current_schema()", Schema);
}

// Needs a Ready link with nothing in flight, as libpq refuses a second query before the first has
// been read to its end. The deadline covers both writing the statement and waiting for its answer.
void DbNotifications::send(const QByteArray& sql, int what)
{
    Link& l = *m_link;
    PGconn* c = l.conn.get();
    if (!PQsendQuery(c, sql.constData())) {
        drop(errorOf(c));
        return;
    }
    l.inFlight = what;
    l.error.clear();
    l.value.clear();
    const int left = PQflush(c);
    if (left < 0) {
        drop(errorOf(c));
        return;
    }
    l.flushing = left == 1;
    m_deadline->start(m_deadlineMs);
    watchSocket();
}

void DbNotifications::sendNext()
{
    Link& l = *m_link;
    if (!l.conn || l.phase != Link::Phase::Ready || l.inFlight != None || m_schema.isEmpty())
        return;
    QByteArray sql;
    // With bases a and b, a already heard and schema s, this sends LISTEN "b_s" and notes a and b
    // in `sending`. They become m_listening only when the server has answered. A base added
    // meanwhile is not in `sending`, so the sendNext() after that answer picks it up.
    l.sending = m_listening;
    for (const QString& base : std::as_const(m_bases))
        if (!m_listening.contains(base)) {
            sql += "LISTEN " + quoted(l.conn.get(), base + u'_' + m_schema) + "; ";
            l.sending.append(base);
        }
    if (!sql.isEmpty()) {
        send(sql, Listen);
        return;
    }
    // Nothing left to send means the link is fully working, so the next failure is logged again.
    // The server keeps no notifications for a session that was away, so reconnected() tells the
    // owner that some may have been missed.
    m_down = false;
    if (m_announce && !m_waiting) {
        m_announce = false;
        LogLine(QStringLiteral("velmora: listening again on the database"));
        Q_EMIT reconnected();
    }
}

void DbNotifications::finished(int what, bool ok, const QString& value)
{
    if (!ok) {
        drop(m_link->error);
        return;
    }
    switch (what) {
    case Schema:
        // `value` refers to the link's own string, which send() clears, so it is copied before
        // sendNext() runs.
        m_schema = value;
        // current_schema() is NULL when no schema of the search path exists, and libpq hands NULL
        // over as an empty string.
        if (m_schema.isEmpty()) {
            drop(QStringLiteral("no schema to listen in"));
            return;
        }
        sendNext();
        break;
    case Listen:
        m_listening = m_link->sending;
        sendNext();
        break;
    default:
        break;
    }
}

// Logs only the first failure of an outage; m_down stays set until sendNext() finds every channel
// heard. m_bases is kept, so the next connection listens to the same channels. Reconnecting is
// left to the timer, which spaces the attempts out.
void DbNotifications::drop(const QString& why)
{
    if (!m_down)
        LogLine(QStringLiteral("velmora: database unreachable, notifications paused: ") + why);
    m_down = true;
    m_deadline->stop();
    Link& l = *m_link;
    l.retireNotifiers();
    l.conn.reset(); // the next check connects anew
    l.phase = Link::Phase::Down;
    l.inFlight = None;
    l.flushing = false;
    m_listening.clear();
}

void DbNotifications::deliver()
{
    QPointer<DbNotifications> self(this);
    while (self && m_link->conn) {
        PGnotify* n = PQnotifies(m_link->conn.get());
        if (!n)
            return;
        const QString name = QString::fromUtf8(n->relname);
        const QString payload = QString::fromUtf8(n->extra);
        PQfreemem(n);
        for (const QString& base : std::as_const(m_bases))
            if (name == base + u'_' + m_schema) {
                Q_EMIT notified(base, payload);
                // Leaves the loop straight after the signal, because a slot may have changed
                // m_bases or deleted this object.
                break;
            }
    }
}

// The server appends its current schema, which gives the same base_schema name that sendNext()
// listens to. PostgreSQL delivers the notification at commit and discards it on rollback.
void DbNotifications::notify(Database& db, const QString& base, const QString& payload)
{
    if (db.dialect() != Dialect::PostgreSQL)
        return;
    db.QueryValue(QStringLiteral("SELECT pg_notify(:vchannel || '_' || current_schema(), :vpayload)"),
                  {{"vchannel", base}, {"vpayload", payload}});
}

void DbNotifications::reloadPickingBoards(Database& db)
{
    if (db.dialect() != Dialect::PostgreSQL)
        return;
    const QString channel = QString::fromLatin1(kOrderChannel), payload = QString::fromLatin1(kPickingReload);
    try {
        // After a restart of the server the connection is made anew first; a link that
        // answered a moment ago is not asked, so a failure made outside a transaction is
        // tried once more on a connection made anew.
        db.EnsureConnected();
        try {
            notify(db, channel, payload);
        } catch (const DbError&) {
            // Inside a transaction there is no second try, since a new connection would not hold
            // the earlier work. The rethrow lands in the outer catch, so it is logged and does not
            // reach the caller.
            if (db.inTransaction())
                throw;
            db.EnsureConnected();
            notify(db, channel, payload);
        }
    } catch (const DbError& e) {
        LogLine(QStringLiteral("velmora: the stations' status boards were not told: ") + e.text());
    }
}

// Takes exactly three parts split by '|': "A7|12|3" gives "A7", 12 and 3. An empty first part or a
// second that is not a number gives nullopt; a third that is not a number is read as 0.
std::optional<OrderChange> ParseOrderChange(const QString& payload)
{
    const QStringList parts = payload.split(u'|');
    if (parts.size() != 3 || parts[0].isEmpty())
        return std::nullopt;
    bool ok = false;
    OrderChange c{parts[0], parts[1].toLongLong(&ok), parts[2].toLongLong()};
    if (!ok)
        return std::nullopt;
    return c;
}

} // namespace velmora
