#pragma once
// One listening TCP port for devices: accepts connections, keeps a record per connection,
// cuts the received code page 949 text into requests and runs each through its protocol under a
// failure guard; sends replies to the requester and broadcasts to all.

#include "link/protocol.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringEncoder>
#include <QTcpServer>
#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QThreadPool;

namespace velmora {

class DeviceConnection;
class ServerContext;

class DeviceServer : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        // List of logged-in devices (4 columns: key, mobile, staff number, staff name);
        // null for servers that keep none.
        GridModel* connectionList = nullptr;
        // TLogin_Log row written when a listed device closes its connection (0: none).
        int logoutType = 0;
        QString logoutNote; // followed by the mobile number
        // A failing request also takes its connection off the list.
        bool dropListRowOnFailure = false;
    };

    // Text without "$" that waits longer than this is handled as a request of its own.
    static constexpr int kQuietMs = 500;
    // A connection whose request (finished or not) grows past this many characters is closed.
    static constexpr qsizetype kMaxUnfinished = qsizetype(1) << 20;
    // Connections beyond the cap (setMaxConnections) are closed as soon as they are accepted.
    static constexpr int kDefaultMaxConnections = 1000;
    // A reply a handler left for later (a print) that has not come by then is the fallback.
    static constexpr int kDeferredReplyMs = 15000;
    // A connection that stops reading is closed once this much output waits for it.
    static constexpr qint64 kMaxUnsent = qint64(16) << 20;
    // Open connections one peer address may hold on this port.
    static constexpr int kDefaultMaxPerAddress = 50;
    // A connection that has not logged in and sends no complete request for this long is
    // closed (0: never). Logged-in devices stay connected however long they idle.
    static constexpr int kDefaultIdleTimeoutMs = 60'000;
    // TCP keepalive: a silent peer is probed after this many seconds, every interval, and
    // given up after that many unanswered probes (about two minutes in all).
    // A refused connection is logged once a minute at most per address.
    static constexpr qint64 kRefusalLogMs = 60'000;
    static constexpr int kKeepAliveIdleS = 60, kKeepAliveIntervalS = 10, kKeepAliveProbes = 6;

    DeviceServer(Station& station, OrderBoardListener& board, Options options, QObject* parent = nullptr);
    ~DeviceServer() override;

    // Without a protocol, requests are read and dropped without an answer.
    void setProtocol(std::unique_ptr<Protocol> protocol);
    Protocol* protocol() const { return m_protocol.get(); }

    // Port 0 takes any free port (tests).
    bool listen(quint16 port, const QHostAddress& address = QHostAddress::Any);
    bool isListening() const { return m_listener.isListening(); }
    quint16 port() const { return m_listener.serverPort(); }
    QString errorString() const { return m_listener.errorString(); }
    // Stops listening and drops every connection, writing no log rows.
    void close();
    // Stops listening and handling requests (what arrives is discarded); connections
    // stay open so that a last text can still be sent.
    void stopServing();
    bool isServing() const { return m_serving; }
    void setMaxConnections(int cap) { m_maxConnections = std::max(1, cap); }
    int maxConnections() const { return m_maxConnections; }
    void setMaxConnectionsPerAddress(int cap) { m_maxPerAddress = std::max(1, cap); }
    int maxConnectionsPerAddress() const { return m_maxPerAddress; }
    void setIdleTimeoutMs(int ms) { m_idleTimeoutMs = std::max(0, ms); }
    // The guessing throttle of this port's logins (tests give one with their own clock).
    void setLoginThrottle(std::unique_ptr<LoginThrottle> throttle) { m_throttle = std::move(throttle); }
    LoginThrottle& loginThrottle() { return *m_throttle; }
    // Where the slow work of requests (password hashes, RequestContext::slow) runs; the pool
    // must outlive this server. None: on this server's thread, as part of the request.
    void setSlowWorkPool(QThreadPool* pool) { m_pool = pool; }
    QThreadPool* slowWorkPool() const { return m_pool; }
    // Slow work started and not yet finished (tests, benchmarks).
    int slowWorkPending() const { return int(m_slowJobs.size()); }
    // How sendToServer() of a request reaches the other servers of the hub.
    void setPeerSender(std::function<void(DeviceKind, const QString&)> sender)
    {
        m_peerSender = std::move(sender);
    }

    // Sends to every open connection.
    void sendToAll(const QString& text);
    // Sends to every connection of another server of the hub.
    void sendToPeers(DeviceKind kind, const QString& text);
    // Sends to every connection whose key equals `key`.
    void sendToKey(const QString& key, const QString& text);
    // Writes the logout row of every device on the connection list, as if each had closed its
    // connection (velmora-hub on its way down; the connections stay for the goodbyes).
    void writeLogouts();
    // Puts a logged-in device on the connection list (no-op without a list).
    void registerLogin(const QString& key, const QString& mobile, const QString& staffSrl,
                       const QString& staffName);
    // Pushes queued output onto the wire, waiting until `deadline` at most in all.
    void flush(QDeadlineTimer deadline);
    // The requester's next requests wait until the returned function is called, on this
    // server's thread, with the reply (empty: none) or kDeferredReplyMs have passed,
    // when `fallback` is sent instead. Other connections are served meanwhile.
    std::function<void(const QString&)> deferReply(DeviceConnection* c, const QString& fallback);

    int connectionCount() const { return int(m_connections.size()); }
    GridModel* connectionList() const { return m_options.connectionList; }

Q_SIGNALS:
    // `peer` is the device's address and port ("10.0.0.5:50211").
    void connectionOpened(const QString& peer);
    void connectionClosed(const QString& peer);
    // A request set the connection's logged-in identity (staff number, partner's telephone).
    void loggedIn(const QString& peer, const QString& identity);
    // A row of the connection list was added, changed or removed.
    void connectionListChanged();
    // A request that failed and was rolled back (code only: requests may carry passwords).
    void requestFailed(const QString& code, const QString& reason);
    // Wrong logins from `address` made it pause: its logins are refused unchecked meanwhile.
    void loginPaused(const QString& address, qint64 pauseMs, int failures);
    // A line for the hub's log from a request (RequestContext::notice).
    void notice(const QString& line);
    // A connection was refused (at most once a minute per address, whatever the count).
    void connectionRefused(const QString& address, const QString& reason);

private:
    friend class DeviceConnection;
    friend class ServerContext;
    struct SlowJob
    {
        QPointer<DeviceConnection> connection;
        Request request;
        std::function<void(RequestContext&)> then;
        QString address;
    };
    // Where a pool thread reports finished work: this server, while it lives.
    struct SlowReturn
    {
        std::mutex mutex;
        DeviceServer* server = nullptr;
    };
    void startSlow(DeviceConnection* c, const Request& request, std::function<void()> work,
                   std::function<void(RequestContext&)> then);
    void slowDone(quint64 id);
    bool mustWaitForAddress(const DeviceConnection* c) const;
    void unpark(const QString& address);
    void finishRequest(DeviceConnection* c, const Request& request, const QString& identityBefore,
                       const std::optional<QString>& failure);
    void completeClose(DeviceConnection* c);
    void acceptPending();
    void received(DeviceConnection* c);
    void refuse(QTcpSocket* socket, const QString& address, const QString& reason);
    void idleTimeout(DeviceConnection* c);
    void quietTimeout(DeviceConnection* c);
    void peerClosed(DeviceConnection* c);
    void socketFailed(DeviceConnection* c);
    void drain(DeviceConnection* c);
    void runRequest(DeviceConnection* c, const QString& text, bool checkConnection);
    // Closes the connection ourselves: list row removed, no log row.
    void drop(DeviceConnection* c);
    void release(DeviceConnection* c);
    int listRowOf(const QString& key) const;
    void removeListRow(int row);
    void writeLogout(int row);
    void write(DeviceConnection* c, const QByteArray& bytes);

    Station& m_station;
    OrderBoardListener& m_board;
    Options m_options;
    std::unique_ptr<Protocol> m_protocol;
    QTcpServer m_listener;
    QList<DeviceConnection*> m_connections; // children of this server
    QStringEncoder m_encoder;
    bool m_serving = true;
    int m_maxConnections = kDefaultMaxConnections;
    int m_maxPerAddress = kDefaultMaxPerAddress;
    int m_idleTimeoutMs = kDefaultIdleTimeoutMs;
    QHash<QString, int> m_perAddress;       // open connections per peer address
    QHash<QString, qint64> m_refusalLogged; // address -> when its last refusal was told
    std::unique_ptr<LoginThrottle> m_throttle;
    std::function<void(DeviceKind, const QString&)> m_peerSender;
    QThreadPool* m_pool = nullptr;
    std::shared_ptr<SlowReturn> m_return;
    QHash<quint64, SlowJob> m_slowJobs;
    quint64 m_lastSlowJob = 0;
    QHash<QString, int> m_slowPerAddress; // slow work in flight per peer address
    // Connections whose next request checks passwords, waiting for their address's
    // slow work in flight to end.
    QHash<QString, QList<QPointer<DeviceConnection>>> m_parked;
};

} // namespace velmora
