#include "core/db_notifications.h"

#include "core/database.h"
#include "core/log_line.h"

#include <QSqlError>
#include <QTimer>

namespace velmora {

namespace {
constexpr int kCheckMs = 3000;
} // namespace

DbNotifications::DbNotifications(Database& db, QObject* parent)
    : QObject(parent), m_db(db), m_timer(new QTimer(this))
{
    m_timer->setInterval(kCheckMs);
    connect(m_timer, &QTimer::timeout, this, &DbNotifications::check);
}

DbNotifications::~DbNotifications()
{
    if (m_driver)
        disconnect(m_driver, nullptr, this, nullptr);
}

void DbNotifications::setCheckInterval(int ms)
{
    m_timer->setInterval(ms);
}

bool DbNotifications::listen(const QString& base)
{
    if (m_db.dialect() != Dialect::PostgreSQL)
        return false;
    if (!m_bases.contains(base))
        m_bases.append(base);
    m_timer->start();
    if (!m_listener) {
        m_listener = std::make_unique<Database>(m_db.config());
        QString error;
        if (!m_listener->open(&error)) {
            LogLine(QStringLiteral("velmora: notifications: ") + error);
            return false;
        }
    }
    return subscribeAll();
}

qint64 DbNotifications::ownBackend()
{
    if (m_db.dialect() != Dialect::PostgreSQL || !m_db.isOpen())
        return 0;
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

bool DbNotifications::subscribeAll()
{
    if (!m_listener || !m_listener->isOpen())
        return false;
    try {
        m_schema = m_listener->QueryValue(QStringLiteral("SELECT current_schema()"), {});
    } catch (const DbError& e) {
        LogLine(QStringLiteral("velmora: notifications: ") + e.text());
        return false;
    }
    QSqlDriver* driver = m_listener->handle().driver();
    if (driver != m_driver) {
        if (m_driver)
            disconnect(m_driver, nullptr, this, nullptr);
        m_driver = driver;
        connect(driver, &QSqlDriver::notification, this, &DbNotifications::received);
    }
    bool ok = true;
    for (const QString& base : std::as_const(m_bases)) {
        const QString channel = base + u'_' + m_schema;
        if (!driver->subscribedToNotifications().contains(channel) &&
            !driver->subscribeToNotification(channel)) {
            LogLine(
                QStringLiteral("velmora: cannot listen on %1: %2").arg(channel, driver->lastError().text()));
            ok = false;
        }
    }
    if (ok)
        m_listeningOn = m_listener->openCount();
    return ok;
}

void DbNotifications::check()
{
    if (!m_listener)
        return;
    try {
        m_listener->EnsureConnected();
    } catch (const DbError& e) {
        if (!m_down)
            LogLine(QStringLiteral("velmora: database unreachable, notifications paused: ") + e.text());
        m_down = true;
        return;
    }
    m_down = false;
    if (m_listeningOn == m_listener->openCount())
        return;
    if (subscribeAll()) {
        LogLine(QStringLiteral("velmora: listening again on the database"));
        Q_EMIT reconnected();
    }
}

void DbNotifications::received(const QString& name, QSqlDriver::NotificationSource, const QVariant& payload)
{
    for (const QString& base : std::as_const(m_bases))
        if (name.size() == base.size() + 1 + m_schema.size() && name.startsWith(base) &&
            name.endsWith(m_schema) && name.at(base.size()) == u'_') {
            Q_EMIT notified(base, payload.toString());
            return;
        }
}

void DbNotifications::notify(Database& db, const QString& base, const QString& payload)
{
    if (db.dialect() != Dialect::PostgreSQL)
        return;
    db.QueryValue(QStringLiteral("SELECT pg_notify(:vchannel || '_' || current_schema(), :vpayload)"),
                  {{"vchannel", base}, {"vpayload", payload}});
}

void DbNotifications::reloadPickingBoards(Database& db)
{
    try {
        notify(db, QString::fromLatin1(kOrderChannel), QString::fromLatin1(kPickingReload));
    } catch (const DbError& e) {
        LogLine(QStringLiteral("velmora: the stations' status boards were not told: ") + e.text());
    }
}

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
