/*
 * Keeps one socket trying to reach a configured server. ReadTmsEndpoint supplies the endpoint,
 * arm() starts a single-shot timer, and its handler begins a connection attempt. The socket's
 * signals then move m_state to Connected, or through retryLater() back to Waiting with the timer
 * running again.
 */
#include "link/tms_link.h"

#include "core/database.h"

#include <QTcpSocket>
#include <QTimer>

namespace velmora {

TmsEndpoint ReadTmsEndpoint(Database& db)
{
    TmsEndpoint e;
    try {
        QSqlQuery q = db.select(QStringLiteral(R"(SELECT setup_key1, setup_key2 FROM "Tsystem_setup"
            WHERE setup_part = :vpart ORDER BY setup_srl LIMIT 1)"),
                                {{"vpart", QStringLiteral("outserverip")}});
        if (!q.next())
            return e;
        bool ok = false;
        const uint port = q.value(1).toString().trimmed().toUInt(&ok);
        // Checked before the narrowing below: 70000 would otherwise wrap to port 4464. Returning
        // here leaves the endpoint unset, so arm() refuses it.
        if (!ok || port == 0 || port > 65535)
            return e;
        e.address = q.value(0).toString().trimmed();
        e.port = quint16(port);
    } catch (const DbError&) {
        return {};
    }
    return e;
}

TmsLink::TmsLink(QObject* parent, int retryMs)
    : QObject(parent), m_socket(new QTcpSocket(this)), m_timer(new QTimer(this))
{
    m_timer->setInterval(retryMs);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &TmsLink::TMSTimerTimer);
    connect(m_socket, &QTcpSocket::connected, this, &TmsLink::TMSClientSocketConnect);
    connect(m_socket, &QTcpSocket::disconnected, this, &TmsLink::TMSClientSocketDisconnect);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &TmsLink::TMSClientSocketError);
}

TmsLink::~TmsLink()
{
    // The child socket outlives this body and may still signal while it is deleted, so it must not
    // reach handlers of a half-destroyed link.
    m_socket->disconnect(this);
}

bool TmsLink::arm(const TmsEndpoint& endpoint)
{
    if (!endpoint.isSet())
        return false;
    m_endpoint = endpoint;
    m_state = State::Waiting;
    m_timer->start();
    return true;
}

void TmsLink::stop()
{
    m_timer->stop();
    // Idle comes before abort(): a connected socket emits disconnected from inside it, and
    // retryLater() would restart the timer in any other state but Waiting.
    m_state = State::Idle;
    m_socket->abort();
}

void TmsLink::TMSTimerTimer()
{
    if (m_state != State::Waiting)
        return;
    m_state = State::Connecting;
    m_socket->abort();
    m_socket->connectToHost(m_endpoint.address, m_endpoint.port);
}

void TmsLink::TMSClientSocketConnect()
{
    m_timer->stop();
    m_state = State::Connected;
    Q_EMIT connectedChanged(true);
}

void TmsLink::TMSClientSocketDisconnect()
{
    retryLater();
}

void TmsLink::TMSClientSocketError()
{
    // Never shown to the user: the link closes and tries again later. The socket is closed
    // once its own signal has returned.
    retryLater();
    QMetaObject::invokeMethod(
        this,
        [this] {
            // An attempt or stop() may have come first; aborting then would kill the new attempt.
            if (m_state == State::Waiting)
                m_socket->abort();
        },
        Qt::QueuedConnection);
}

void TmsLink::retryLater()
{
    // One loss can raise both error and disconnected; the second finds Waiting and is dropped.
    if (m_state == State::Idle || m_state == State::Waiting)
        return;
    m_state = State::Waiting;
    m_timer->start();
    Q_EMIT connectedChanged(false);
}

} // namespace velmora
