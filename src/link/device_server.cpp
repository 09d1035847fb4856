#include "link/device_server.h"

#include "core/code_page.h"
#include "core/database.h"
#include "core/grid_model.h"
#include "core/station.h"
#include "core/text.h"
#include "link/framing.h"
#include "link/serve_request.h"

#include <QPointer>
#include <QStringDecoder>
#include <QTcpSocket>
#include <QThreadPool>
#include <QTimer>

#ifdef Q_OS_LINUX
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace velmora {

namespace {

// Tells a connection the peer reset from one it closed in order. Qt reports both as
// "remote host closed" and closes its descriptor at once; a second descriptor of the same
// socket outlives that and still shows the TCP state: CLOSE after a reset, CLOSE_WAIT
// after an orderly close. Where the platform cannot tell, every close counts as orderly.
class ResetProbe
{
public:
    explicit ResetProbe(qintptr descriptor)
    {
#ifdef Q_OS_LINUX
        m_fd = ::dup(int(descriptor));
#else
        Q_UNUSED(descriptor);
#endif
    }
    ~ResetProbe()
    {
        release();
    }
    ResetProbe(const ResetProbe&) = delete;
    ResetProbe& operator=(const ResetProbe&) = delete;

    bool wasReset() const
    {
#ifdef Q_OS_LINUX
        if (m_fd < 0)
            return false;
        tcp_info info{};
        socklen_t size = sizeof info;
        return ::getsockopt(m_fd, IPPROTO_TCP, TCP_INFO, &info, &size) == 0 && info.tcpi_state == TCP_CLOSE;
#else
        return false;
#endif
    }
    // The socket closes for good only when this descriptor goes too.
    void release()
    {
#ifdef Q_OS_LINUX
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
#endif
    }

private:
    int m_fd = -1;
};

} // namespace

// The record of one accepted connection and what its reading needs between reads.
class DeviceConnection : public QObject
{
public:
    explicit DeviceConnection(QTcpSocket* s, QObject* parent)
        : QObject(parent), socket(s), descriptor(s->socketDescriptor()), probe(descriptor),
          decoder(kWireCodePage)
    {
        address = addressOf(*s);
        record.address = address;
        addressText = address.toString();
        peer = addressText + u':' + QString::number(s->peerPort());
        socket->setParent(this);
        quiet.setSingleShot(true);
        quiet.setInterval(DeviceServer::kQuietMs);
        idle.setSingleShot(true);
    }

    static QHostAddress addressOf(const QTcpSocket& s)
    {
        bool v4 = false;
        const quint32 ip4 = s.peerAddress().toIPv4Address(&v4);
        return v4 ? QHostAddress(ip4) : s.peerAddress();
    }

    QTcpSocket* socket;
    qintptr descriptor;
    QHostAddress address;
    QString addressText;
    QString peer;
    ResetProbe probe;
    ConnectionRecord record;
    QStringDecoder decoder;
    RequestFramer framer;
    QStringList queue; // complete requests not yet handled
    QTimer quiet;
    QTimer idle;               // runs while the connection has not logged in
    bool busy = false;         // requests are being handled (a handler may run a nested loop)
    int waiting = 0;           // replies and slow work left for later; the queue waits for them
    int slow = 0;              // of those, slow work on the pool
    bool parked = false;       // the next request waits for its address's slow work
    bool closePending = false; // the peer closed; the close completes once nothing waits
    bool closed = false;       // the socket is gone; no more sends
    bool released = false;     // taken off the server; freed when idle
};

namespace {

// The database connection of a pool thread, opened at its first read and kept while the
// thread lives.
Database& PoolConnection(const DbConfig& config)
{
    struct Held
    {
        DbConfig config;
        std::unique_ptr<Database> db;
    };
    thread_local Held held;
    auto same = [](const DbConfig& a, const DbConfig& b) {
        return a.driver == b.driver && a.path == b.path && a.host == b.host && a.port == b.port &&
               a.name == b.name && a.user == b.user && a.schema == b.schema;
    };
    if (!held.db || !same(held.config, config)) {
        held.db.reset();
        auto db = std::make_unique<Database>(config);
        QString error;
        if (!db->open(&error))
            throw DbError(error);
        held.config = config;
        held.db = std::move(db);
    }
    held.db->EnsureConnected();
    return *held.db;
}

} // namespace

class ServerContext : public RequestContext
{
public:
    ServerContext(DeviceServer& server, DeviceConnection& c, Station& station, OrderBoardListener& board,
                  const Request& request)
        : m_server(server), m_c(c), m_station(station), m_board(board), m_request(request)
    {
    }
    ConnectionRecord& connection() override { return m_c.record; }
    void reply(const QString& text) override { m_server.sendToKey(m_c.record.key, text); }
    void sendToAll(const QString& text) override { m_server.sendToAll(text); }
    void sendToServer(DeviceKind kind, const QString& text) override { m_server.sendToPeers(kind, text); }
    void registerLogin(const QString& mobile, const QString& staffSrl, const QString& staffName) override
    {
        m_server.registerLogin(m_c.record.key, mobile, staffSrl, staffName);
    }
    std::function<void(const QString&)> deferReply(const QString& fallback) override
    {
        return m_server.deferReply(&m_c, fallback);
    }
    void notice(const QString& line) override { Q_EMIT m_server.notice(line); }
    Database& db() override { return m_station.db; }
    Station& station() override { return m_station; }
    OrderBoardListener& board() override { return m_board; }

protected:
    void runSlow(std::function<void()> work, std::function<void(RequestContext&)> then) override
    {
        if (!m_server.m_pool) {
            RequestContext::runSlow(std::move(work), std::move(then));
            return;
        }
        m_server.startSlow(&m_c, m_request, std::move(work), std::move(then));
    }
    void runSlowRead(std::function<void(Database&)> work, std::function<void(RequestContext&)> then) override
    {
        // A database in memory has no second connection.
        const DbConfig& config = m_station.db.config();
        if (!m_server.m_pool || (config.driver == u"QSQLITE" && config.path == u":memory:")) {
            RequestContext::runSlowRead(std::move(work), std::move(then));
            return;
        }
        m_server.startSlow(
            &m_c, m_request, [work = std::move(work), config] { work(PoolConnection(config)); },
            std::move(then));
    }
    LoginThrottle* loginThrottle() override { return &m_server.loginThrottle(); }
    void loginPaused(const LoginThrottle::PauseStarted& pause) override
    {
        Q_EMIT m_server.loginPaused(pause.address, pause.pauseMs, pause.failures);
    }

private:
    DeviceServer& m_server;
    DeviceConnection& m_c;
    Station& m_station;
    OrderBoardListener& m_board;
    const Request& m_request;
};

namespace {

qint64 numberOr(const QString& text, qint64 fallback)
{
    try {
        return TextToInt64(text);
    } catch (const NumberRangeError&) {
        return fallback;
    }
}

// A peer that vanished (a PDA that roamed off, a phone switched off) never closes its
// socket; the probes find it within minutes.
void setKeepAlive(QTcpSocket& socket)
{
    socket.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
#ifdef Q_OS_LINUX
    const int fd = int(socket.socketDescriptor());
    const int idle = DeviceServer::kKeepAliveIdleS, interval = DeviceServer::kKeepAliveIntervalS,
              probes = DeviceServer::kKeepAliveProbes;
    const unsigned userTimeout = unsigned(idle + interval * probes) * 1000u;
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
    // Replies that a vanished peer never acknowledges give up as soon.
    ::setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &userTimeout, sizeof userTimeout);
#endif
}

} // namespace

DeviceServer::DeviceServer(Station& station, OrderBoardListener& board, Options options, QObject* parent)
    : QObject(parent), m_station(station), m_board(board), m_options(std::move(options)),
      m_encoder(kWireCodePage), m_throttle(std::make_unique<LoginThrottle>()),
      m_return(std::make_shared<SlowReturn>())
{
    m_return->server = this;
    connect(&m_listener, &QTcpServer::newConnection, this, &DeviceServer::acceptPending);
}

DeviceServer::~DeviceServer()
{
    {
        // Work still running on the pool reports to nobody; what it posted before goes
        // with this object.
        std::lock_guard lock(m_return->mutex);
        m_return->server = nullptr;
    }
    m_listener.close();
    for (DeviceConnection* c : std::as_const(m_connections)) {
        c->socket->disconnect(c);
        c->socket->abort();
    }
}

void DeviceServer::setProtocol(std::unique_ptr<Protocol> protocol)
{
    m_protocol = std::move(protocol);
}

bool DeviceServer::listen(quint16 port, const QHostAddress& address)
{
    if (m_listener.isListening())
        return true;
    return m_listener.listen(address, port);
}

void DeviceServer::close()
{
    m_listener.close();
    const QList<DeviceConnection*> all = m_connections;
    for (DeviceConnection* c : all) {
        c->closed = true;
        c->quiet.stop();
        c->queue.clear();
        c->socket->disconnect(c);
        c->socket->abort();
        release(c);
    }
}

void DeviceServer::stopServing()
{
    m_serving = false;
    m_listener.close();
    for (DeviceConnection* c : std::as_const(m_connections)) {
        c->quiet.stop();
        c->queue.clear();
    }
}

void DeviceServer::sendToPeers(DeviceKind kind, const QString& text)
{
    if (m_peerSender)
        m_peerSender(kind, text);
}

void DeviceServer::acceptPending()
{
    while (QTcpSocket* socket = m_listener.nextPendingConnection()) {
        const QString address = DeviceConnection::addressOf(*socket).toString();
        if (!m_serving) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // One peer opening connections in a loop must not use up the hub, nor one host
        // holding silent sockets take the port from every other device.
        if (m_connections.size() >= m_maxConnections) {
            refuse(socket, address,
                   QStringLiteral("the port holds its %1 connections").arg(m_maxConnections));
            continue;
        }
        if (m_perAddress.value(address) >= m_maxPerAddress) {
            refuse(socket, address,
                   QStringLiteral("the address holds its %1 connections").arg(m_maxPerAddress));
            continue;
        }
        setKeepAlive(*socket);
        auto* c = new DeviceConnection(socket, this);
        m_connections.append(c);
        ++m_perAddress[address];
        connect(socket, &QTcpSocket::readyRead, c, [this, c] { received(c); });
        connect(socket, &QTcpSocket::disconnected, c, [this, c] { peerClosed(c); });
        connect(socket, &QTcpSocket::errorOccurred, c, [this, c](QAbstractSocket::SocketError e) {
            // A peer that closes shows up as this "error" before disconnected(): an ordinary close.
            if (e != QAbstractSocket::RemoteHostClosedError)
                socketFailed(c);
        });
        connect(&c->quiet, &QTimer::timeout, c, [this, c] { quietTimeout(c); });
        connect(&c->idle, &QTimer::timeout, c, [this, c] { idleTimeout(c); });
        if (m_idleTimeoutMs > 0 && m_protocol && m_protocol->hasLoginGate())
            c->idle.start(m_idleTimeoutMs);
        Q_EMIT connectionOpened(c->peer);
    }
}

void DeviceServer::refuse(QTcpSocket* socket, const QString& address, const QString& reason)
{
    socket->abort();
    socket->deleteLater();
    const qint64 now = QDeadlineTimer::current().deadline();
    const auto it = m_refusalLogged.constFind(address);
    if (it != m_refusalLogged.cend() && now - *it < kRefusalLogMs)
        return;
    if (m_refusalLogged.size() > 10'000) {
        for (auto i = m_refusalLogged.begin(); i != m_refusalLogged.end();)
            i = now - *i >= kRefusalLogMs ? m_refusalLogged.erase(i) : std::next(i);
    }
    m_refusalLogged.insert(address, now);
    Q_EMIT connectionRefused(address, reason);
}

void DeviceServer::idleTimeout(DeviceConnection* c)
{
    if (c->closed || !c->record.identity.isEmpty())
        return;
    drop(c);
}

void DeviceServer::received(DeviceConnection* c)
{
    if (c->closed)
        return;
    const QByteArray bytes = c->socket->readAll();
    if (!m_serving)
        return;
    const QStringList done = c->framer.feed(c->decoder.decode(bytes));
    for (const QString& request : done) {
        if (request.size() > kMaxUnfinished) {
            // The requests before the oversized one are still served.
            drain(c);
            if (!c->closed)
                drop(c);
            return;
        }
        c->queue.append(request);
    }
    if (c->framer.tailSize() > kMaxUnfinished) {
        // Whatever completed before the runaway text is still served.
        drain(c);
        if (!c->closed)
            drop(c);
        return;
    }
    if (c->framer.hasTail())
        c->quiet.start();
    else
        c->quiet.stop();
    drain(c);
}

void DeviceServer::quietTimeout(DeviceConnection* c)
{
    if (c->closed || !m_serving || !c->framer.hasTail())
        return;
    c->queue.append(c->framer.takeTail());
    drain(c);
}

void DeviceServer::peerClosed(DeviceConnection* c)
{
    if (c->closed)
        return;
    if (c->probe.wasReset()) {
        // A reset is a socket error: the list row goes, no logout row is written.
        drop(c);
        return;
    }
    c->closed = true;
    c->quiet.stop();
    if (!m_serving) {
        release(c);
        return;
    }
    // The sender may have left its last request without "$"; it is still carried out.
    if (c->socket->bytesAvailable() > 0)
        c->queue += c->framer.feed(c->decoder.decode(c->socket->readAll()));
    if (c->framer.hasTail())
        c->queue.append(c->framer.takeTail());
    // The logout row and the release follow the requests still to run, also those that
    // wait for slow work (drain completes the close).
    c->closePending = true;
    drain(c);
}

void DeviceServer::completeClose(DeviceConnection* c)
{
    c->closePending = false;
    const int row = listRowOf(c->record.key);
    if (row >= 0) {
        writeLogout(row);
        removeListRow(row);
    }
    release(c);
}

void DeviceServer::socketFailed(DeviceConnection* c)
{
    if (c->closed)
        return;
    drop(c);
}

void DeviceServer::drop(DeviceConnection* c)
{
    if (c->released)
        return;
    c->closed = true;
    c->quiet.stop();
    c->queue.clear();
    const int row = listRowOf(c->record.key);
    if (row >= 0)
        removeListRow(row);
    c->socket->disconnect(c);
    c->socket->abort();
    release(c);
}

void DeviceServer::release(DeviceConnection* c)
{
    if (c->released)
        return;
    c->released = true;
    c->probe.release();
    c->idle.stop();
    m_connections.removeOne(c);
    if (--m_perAddress[c->addressText] <= 0)
        m_perAddress.remove(c->addressText);
    if (!c->busy)
        c->deleteLater();
    Q_EMIT connectionClosed(c->peer);
}

void DeviceServer::drain(DeviceConnection* c)
{
    if (c->busy || c->parked)
        return; // the running loop below picks the new requests up
    c->busy = true;
    bool first = true;
    // Requests of a peer that has just closed are still carried out (they may hold an
    // order); a connection we dropped has no queue left.
    while (!c->queue.isEmpty() && m_serving && c->waiting == 0) {
        if (mustWaitForAddress(c)) {
            c->parked = true;
            m_parked[c->addressText].append(c);
            break;
        }
        const QString text = c->queue.takeFirst();
        runRequest(c, text, first);
        first = false;
    }
    c->busy = false;
    if (c->released) {
        c->deleteLater();
        return;
    }
    if (c->closePending && c->slow == 0 && !c->parked && (c->queue.isEmpty() || !m_serving))
        completeClose(c);
}

void DeviceServer::runRequest(DeviceConnection* c, const QString& text, bool checkConnection)
{
    c->record.key = QString::number(c->descriptor);
    if (!m_protocol)
        return;
    const Request request = parseRequest(text);
    ServerContext context(*this, *c, m_station, m_board, request);
    const QString before = c->record.identity;
    const std::optional<QString> failure = ServeRequest(*m_protocol, request, context, checkConnection);
    finishRequest(c, request, before, failure);
}

void DeviceServer::finishRequest(DeviceConnection* c, const Request& request, const QString& identityBefore,
                                 const std::optional<QString>& failure)
{
    if (!c->closed) {
        if (!c->record.identity.isEmpty())
            c->idle.stop();
        else if (c->idle.isActive())
            c->idle.start(); // a complete request: the wait starts anew
    }
    if (!failure) {
        if (c->record.identity != identityBefore)
            Q_EMIT loggedIn(c->peer, c->record.identity);
        return;
    }
    if (m_options.dropListRowOnFailure) {
        const int row = listRowOf(c->record.key);
        if (row >= 0)
            removeListRow(row);
    }
    Q_EMIT requestFailed(request.code(), *failure);
}

bool DeviceServer::mustWaitForAddress(const DeviceConnection* c) const
{
    // One password check of an address at a time: the throttle then judges each login
    // with the outcome of the one before, as when every check ran on this thread.
    return m_pool && m_protocol && m_slowPerAddress.value(c->addressText) > 0 &&
           m_protocol->checksPasswords(parseRequest(c->queue.first()).code());
}

void DeviceServer::startSlow(DeviceConnection* c, const Request& request, std::function<void()> work,
                             std::function<void(RequestContext&)> then)
{
    // Other connections' requests run on the database connection while this one waits.
    if (m_station.db.inTransaction())
        throw std::logic_error("slow work started inside a transaction");
    const quint64 id = ++m_lastSlowJob;
    m_slowJobs.insert(id, SlowJob{c, request, std::move(then), c->addressText});
    ++c->waiting;
    ++c->slow;
    ++m_slowPerAddress[c->addressText];
    // The pool thread holds only the work and the way back; the rest stays here.
    m_pool->start([work = std::move(work), back = m_return, id]() mutable {
        try {
            work();
        } catch (...) {
            // slow() keeps the failure for the rest of the request
        }
        work = nullptr; // what it held goes here, not in the server's thread
        std::lock_guard lock(back->mutex);
        if (DeviceServer* server = back->server)
            QMetaObject::invokeMethod(
                server, [server, id] { server->slowDone(id); }, Qt::QueuedConnection);
    });
}

void DeviceServer::slowDone(quint64 id)
{
    const auto it = m_slowJobs.find(id);
    if (it == m_slowJobs.end())
        return;
    const SlowJob job = std::move(*it);
    m_slowJobs.erase(it);
    if (--m_slowPerAddress[job.address] <= 0)
        m_slowPerAddress.remove(job.address);
    if (DeviceConnection* c = job.connection.data()) {
        --c->slow;
        --c->waiting;
        // A connection we dropped meanwhile, or a server that stopped, leaves the rest undone.
        if (!c->released && m_serving && m_protocol) {
            const bool wasBusy = c->busy;
            c->busy = true;
            ServerContext context(*this, *c, m_station, m_board, job.request);
            const QString before = c->record.identity;
            const std::optional<QString> failure =
                ServeRequestRest(*m_protocol, job.request, context, job.then);
            finishRequest(c, job.request, before, failure);
            c->busy = wasBusy;
        }
        if (c->waiting == 0 || c->released)
            drain(c);
    }
    unpark(job.address);
}

void DeviceServer::unpark(const QString& address)
{
    while (m_slowPerAddress.value(address) == 0) {
        const auto it = m_parked.find(address);
        if (it == m_parked.end())
            return;
        const QPointer<DeviceConnection> c = it->isEmpty() ? nullptr : it->takeFirst();
        if (it->isEmpty())
            m_parked.erase(it);
        if (!c || c->released)
            continue;
        c->parked = false;
        drain(c);
    }
}

void DeviceServer::write(DeviceConnection* c, const QByteArray& bytes)
{
    if (c->closed || c->socket->state() != QAbstractSocket::ConnectedState)
        return;
    c->socket->write(bytes);
    if (c->socket->bytesToWrite() > kMaxUnsent) {
        // Not here: the caller may be walking the connection list.
        c->closed = true;
        QMetaObject::invokeMethod(
            c, [this, c] { drop(c); }, Qt::QueuedConnection);
    }
}

void DeviceServer::sendToAll(const QString& text)
{
    const QByteArray bytes = m_encoder.encode(text);
    for (DeviceConnection* c : std::as_const(m_connections))
        write(c, bytes);
}

void DeviceServer::sendToKey(const QString& key, const QString& text)
{
    const QByteArray bytes = m_encoder.encode(text);
    for (DeviceConnection* c : std::as_const(m_connections))
        if (c->record.key == key)
            write(c, bytes);
}

std::function<void(const QString&)> DeviceServer::deferReply(DeviceConnection* c, const QString& fallback)
{
    ++c->waiting;
    auto done = std::make_shared<bool>(false);
    QPointer<DeviceConnection> guard(c);
    auto finish = [this, guard, done](const QString& text) {
        if (*done)
            return;
        *done = true;
        if (!guard)
            return;
        DeviceConnection* conn = guard.data();
        if (!text.isEmpty() && m_serving)
            sendToKey(conn->record.key, text);
        if (--conn->waiting == 0 && !conn->released)
            drain(conn);
    };
    QTimer::singleShot(kDeferredReplyMs, c, [finish, fallback] { finish(fallback); });
    return finish;
}

void DeviceServer::flush(QDeadlineTimer deadline)
{
    // A copy: a connection that fails while we wait leaves m_connections.
    QList<QPointer<DeviceConnection>> all;
    for (DeviceConnection* c : std::as_const(m_connections))
        all.append(c);
    for (const QPointer<DeviceConnection>& c : all) {
        if (!c || c->closed || c->socket->state() != QAbstractSocket::ConnectedState)
            continue;
        c->socket->flush();
        while (c && !c->closed && c->socket->bytesToWrite() > 0 && !deadline.hasExpired())
            if (!c->socket->waitForBytesWritten(int(std::min<qint64>(deadline.remainingTime(), 100))))
                if (c && c->socket->state() != QAbstractSocket::ConnectedState)
                    break;
    }
}

void DeviceServer::registerLogin(const QString& key, const QString& mobile, const QString& staffSrl,
                                 const QString& staffName)
{
    GridModel* list = m_options.connectionList;
    if (!list)
        return;
    // A second login on the same connection refreshes its row instead of leaving a
    // stale one that its close would never remove.
    int row = listRowOf(key);
    if (row < 0) {
        row = list->firstDataRow();
        if (!(list->dataRowCount() == 1 && list->rowIsEmpty(row)))
            row = list->appendRow();
    }
    list->setRowCells(row, {key, mobile, staffSrl, staffName});
    Q_EMIT connectionListChanged();
}

void DeviceServer::writeLogouts()
{
    GridModel* list = m_options.connectionList;
    if (!list)
        return;
    for (int r = list->firstDataRow(); r <= list->lastDataRow(); ++r)
        if (!list->cell(0, r).trimmed().isEmpty())
            writeLogout(r);
}

int DeviceServer::listRowOf(const QString& key) const
{
    const GridModel* list = m_options.connectionList;
    // A connection that never sent anything has no key and no row; an empty row reads
    // as 0 and must not be taken for it.
    if (!list || key.isEmpty())
        return -1;
    const qint64 wanted = numberOr(key, -1);
    for (int r = list->firstDataRow(); r <= list->lastDataRow(); ++r) {
        const QString cell = list->cell(0, r);
        if (!cell.trimmed().isEmpty() && numberOr(cell, -2) == wanted)
            return r;
    }
    return -1;
}

void DeviceServer::removeListRow(int row)
{
    // The list keeps one empty row when its last device goes.
    RemoveGridRow(*m_options.connectionList, row);
    Q_EMIT connectionListChanged();
}

void DeviceServer::writeLogout(int row)
{
    if (m_options.logoutType == 0)
        return;
    const GridModel& list = *m_options.connectionList;
    Database& db = m_station.db;
    try {
        db.EnsureConnected();
        const ServerStamp now = db.ServerDateTime();
        Transaction tx(db);
        db.ExecCommand(QStringLiteral(R"(INSERT INTO "TLogin_Log"
                (regdate, regtime, officeman_srl, man_name, login_type, login_note, login_ip)
                VALUES (:vregdate, :vregtime, :vofficeman, :vname, :vtype, :vnote, :vip))"),
                       {{"vregdate", now.date},
                        {"vregtime", now.time},
                        {"vofficeman", numberOr(list.cell(2, row), 0)},
                        {"vname", list.cell(3, row)},
                        {"vtype", qint64(m_options.logoutType)},
                        {"vnote", QString(m_options.logoutNote + list.cell(1, row))},
                        {"vip", QStringLiteral("0")}});
        tx.commit();
    } catch (...) {
        // A lost logout row must not keep the connection from closing.
    }
}

} // namespace velmora
