#pragma once
// PostgreSQL's LISTEN / NOTIFY on one connection, kept alive: every workstation's boards
// follow what the others and the device hub change, and the hub hears what a workstation
// has for the picking system. A channel is a base name and the schema of the connection
// ("velmora_order_public"), so two centres (or two tests) in one database never hear each
// other. On SQLite there is nothing to listen to: listen() says false and nothing arrives.
//
// The connection is checked every few seconds while no transaction is open; when it had to
// be made anew (a restarted server, a lost network) the channels are listened to again and
// reconnected() tells the owner that notifications may have been missed meanwhile.

#include <QObject>
#include <QSqlDriver>
#include <QStringList>

class QTimer;

namespace velmora {

class Database;

// Channels of the program. Orders: payload "regdate|sale_no" of an open order that was
// stored, changed, sent to picking, confirmed or cancelled (db/021 sends it from a trigger,
// in the writing transaction). Picking: payload an "STS" text for the picking system.
inline constexpr char kOrderChannel[] = "velmora_order";
// On the order channel: the picking system reported progress; status boards reload.
inline constexpr char kPickingReload[] = "picking";
inline constexpr char kPickingChannel[] = "velmora_picking";

class DbNotifications : public QObject
{
    Q_OBJECT
public:
    // The connection must outlive this object and be used on this object's thread.
    explicit DbNotifications(Database& db, QObject* parent = nullptr);
    ~DbNotifications() override;

    // Starts listening on the channel (and keeps listening across reconnects). False on
    // SQLite, or when the LISTEN failed now (it is tried again with the next check).
    bool listen(const QString& base);
    // Whether notifications of the own connection are delivered too (default: not; a
    // window that changed an order has shown the change already).
    void setOwnNotifications(bool on) { m_own = on; }
    // How often the connection is checked (tests shorten it).
    void setCheckInterval(int ms);

    // Sends a payload on the channel of the connection's schema; joins an open transaction,
    // so listeners hear of it once that commits. Nothing on SQLite. Throws DbError.
    static void notify(Database& db, const QString& base, const QString& payload);

Q_SIGNALS:
    void notified(const QString& base, const QString& payload);
    // The connection was made anew and the channels listened to again.
    void reconnected();

private:
    void check();
    bool subscribeAll();
    void received(const QString& name, QSqlDriver::NotificationSource source, const QVariant& payload);

    Database& m_db;
    QTimer* m_timer; // child
    QStringList m_bases;
    QString m_schema;          // of the current connection
    quint64 m_listeningOn = 0; // the connection's open count when its channels were listened to
    QSqlDriver* m_driver = nullptr;
    bool m_own = false;
    bool m_down = false; // the last check could not reach the server (logged once)
};

} // namespace velmora
