#pragma once
// PostgreSQL's LISTEN / NOTIFY, kept alive: every workstation's boards follow what the
// others and the device hub change, and the hub hears what a workstation has for the
// picking system. A channel is a base name and the schema ("velmora_order_public"), so two
// centres (or two tests) in one database never hear each other. On SQLite there is nothing
// to listen to: listen() says false and nothing arrives.
//
// Listening has a connection of its own. On the connection a program works with, a result
// it has not read to its end (a look-up that took one row) holds back the notifications
// behind it until the next statement; a connection that only listens hears them at once.
// It is checked every few seconds; when it had to be made anew (a restarted server, a lost
// network) the channels are listened to again and reconnected() tells the owner that
// notifications may have been missed meanwhile.

#include <QObject>
#include <QSqlDriver>
#include <QStringList>
#include <memory>
#include <optional>

class QTimer;

namespace velmora {

class Database;

// Channels of the program. Orders: payload "regdate|sale_no|backend" of an open order that
// was stored, changed, sent to picking, confirmed or cancelled, and the server process of
// the connection that changed it (db/021 sends it from a trigger, in the writing
// transaction). Picking: payload an "STS" text for the picking system.
inline constexpr char kOrderChannel[] = "velmora_order";
inline constexpr char kPickingChannel[] = "velmora_picking";
// On the order channel: the picking system reported progress; status boards reload.
inline constexpr char kPickingReload[] = "picking";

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

    // Starts listening on the channel (and keeps listening across reconnects). False on
    // SQLite, or when the LISTEN failed now (it is tried again with the next check).
    bool listen(const QString& base);
    // How often the listening connection is checked (tests shorten it).
    void setCheckInterval(int ms);
    // The server process of the owner's connection: a change it made was shown already.
    qint64 ownBackend();
    // The connection that listens (null before listen(); tests drop it).
    Database* listeningConnection() const { return m_listener.get(); }

    // Sends a payload on the channel of the connection's schema; joins an open transaction,
    // so listeners hear of it once that commits. Nothing on SQLite. Throws DbError.
    static void notify(Database& db, const QString& base, const QString& payload);
    // Every station's picking status board reloads (the picking system reported progress).
    // A failure is only logged: the boards catch up at their next refresh.
    static void reloadPickingBoards(Database& db);

Q_SIGNALS:
    void notified(const QString& base, const QString& payload);
    // The listening connection was made anew and the channels listened to again.
    void reconnected();

private:
    void check();
    bool subscribeAll();
    void received(const QString& name, QSqlDriver::NotificationSource source, const QVariant& payload);

    Database& m_db;
    std::unique_ptr<Database> m_listener;
    QTimer* m_timer; // child
    QStringList m_bases;
    QString m_schema;          // of the listening connection
    quint64 m_listeningOn = 0; // the listener's open count when its channels were listened to
    QSqlDriver* m_driver = nullptr;
    qint64 m_ownBackend = 0;
    quint64 m_ownBackendOf = 0; // the owner's open count m_ownBackend belongs to
    bool m_down = false;        // the last check could not reach the server (logged once)
};

} // namespace velmora
