#pragma once
// PostgreSQL's LISTEN / NOTIFY, kept alive: every workstation's boards follow what the
// others and the device hub change, and the hub hears what a workstation has for the
// picking system. A channel is a base name and the schema ("velmora_order_public"), so two
// centres (or two tests) in one database never hear each other. On SQLite there is nothing
// to listen to: listen() says false and nothing arrives.
//
// Listening has a connection of its own, driven without ever waiting on the server: the
// owner's thread serves people or devices, and a link that went silent (a stalled server
// process, a cut cable) must not hold it. The connection is made, asked and read through
// libpq's asynchronous calls as its socket becomes ready; every few seconds a check asks
// the server for an answer within a deadline, and a link that gives none in time is
// dropped and made anew. When it had to be made anew the channels are listened to again
// and reconnected() tells the owner that notifications may have been missed meanwhile.
// Closing never waits for the server.

#include <QObject>
#include <QStringList>
#include <memory>
#include <optional>

class QTimer;

namespace velmora {

class Database;

// Channels of the program. Orders: payload "regdate|sale_no|backend" of an open order that
// was stored, changed, sent to picking, confirmed or cancelled, and the server process of
// the connection that changed it (db/021 sends it from a trigger, in the writing
// transaction). Picking: texts for the picking system were stored (the hub sends them).
inline constexpr char kOrderChannel[] = "velmora_order";
inline constexpr char kPickingChannel[] = "velmora_picking";
// On the order channel: the picking system reported progress; status boards reload.
inline constexpr char kPickingReload[] = "picking";
// On the order channel: the hub's list of logged-in phones changed.
inline constexpr char kPhonesReload[] = "phones";

// An order channel payload: the open order and the server process of the connection that
// changed it; nothing for a picking reload or a payload of another shape.
struct OrderChange
{
    QString regdate;
    qint64 saleNo = 0;
    qint64 backend = 0;
};
std::optional<OrderChange> ParseOrderChange(const QString& payload);

class DbNotifications : public QObject
{
    Q_OBJECT
public:
    // `db` is the connection the owner works with (it must outlive this object and be used
    // on this object's thread); listening opens one more to the same database.
    explicit DbNotifications(Database& db, QObject* parent = nullptr);
    ~DbNotifications() override;

    // Starts listening on the channel (and keeps listening across reconnects). Waits at
    // most a few seconds for the server, so no change falls between this and what the
    // owner reads next. False on SQLite, or when the server could not be reached in time
    // (the next checks try again and say reconnected()).
    bool listen(const QString& base);
    // How often the listening connection is checked, and how long an answer may take
    // (tests shorten them).
    void setCheckInterval(int ms);
    void setCheckDeadline(int ms);
    // The server process of the owner's connection: a change it made was shown already.
    qint64 ownBackend();
    // The server process that listens; 0 while not connected.
    qint64 listenerBackend() const;

    // Sends a payload on the channel of the connection's schema; joins an open transaction,
    // so listeners hear of it once that commits. Nothing on SQLite. Throws DbError.
    static void notify(Database& db, const QString& base, const QString& payload);
    // Every station's picking status board reloads (the picking system reported progress),
    // told on `db` once it is connected again if the server went away meanwhile. A failure
    // is only logged: the boards catch up at their next refresh.
    static void reloadPickingBoards(Database& db);

Q_SIGNALS:
    void notified(const QString& base, const QString& payload);
    // The listening connection was made anew and the channels listened to again.
    void reconnected();

private:
    struct Link;
    void tick();
    void advance();
    void startConnect();
    void connected();
    void drop(const QString& why);
    void sendNext();
    void send(const QByteArray& sql, int what);
    void finished(int what, bool ok, const QString& value);
    void deliver();
    void watchSocket();
    bool settled() const;

    Database& m_db;
    std::unique_ptr<Link> m_link;
    QTimer* m_timer;    // child: the checks
    QTimer* m_deadline; // child: the answer (or the connection) awaited
    QStringList m_bases;
    QStringList m_listening; // bases listened to on the present connection
    QString m_schema;        // of the listening connection
    int m_deadlineMs;
    qint64 m_ownBackend = 0;
    quint64 m_ownBackendOf = 0; // the owner's open count m_ownBackend belongs to
    bool m_waiting = false;     // listen() is waiting: what settles now is announced by its answer
    bool m_announce = false;    // a connection made since the last listening: say reconnected()
    bool m_down = false;        // the server could not be reached (logged once)
    quint64 m_attempts = 0;     // connections begun: where the list of hosts starts
};

} // namespace velmora
