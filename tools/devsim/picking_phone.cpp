/*
 * Drives one phone connection as a chain of requests, awaiting one reply at a time. send() notes
 * the step, starts the clock and the reply timer, and writes; readReplies() cuts the stream at "$"
 * and passes an awaited reply to answered(), which picks the next request from m_step. A usual
 * round is login, order list, the chosen order's lines, one report per line, then the order list
 * again. One timer serves reply timeouts, polling and reconnecting, told apart by m_waiting and
 * m_reconnecting. Outcomes go into the caller's LoadStats.
 */
#include "picking_phone.h"

#include <QDateTime>

namespace velmora::devsim {

namespace {
constexpr int kPollMs = 500;
}

PickingPhone::PickingPhone(Config config, LoadStats* stats, QObject* parent)
    : QObject(parent), m_cfg(std::move(config)), m_stats(stats)
{
    m_timer.setSingleShot(true);
    connect(&m_socket, &QTcpSocket::connected, this,
            [this] { send(Step::Login, QStringLiteral("SMPL0001^") + m_cfg.password + u'$'); });
    connect(&m_socket, &QTcpSocket::readyRead, this, &PickingPhone::readReplies);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, [this] { fail(m_socket.errorString()); });
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_reconnecting) {
            m_reconnecting = false;
            m_socket.connectToHost(m_cfg.host, m_cfg.port);
        } else if (m_waiting)
            timedOut();
        else
            askOrders();
    });
}

void PickingPhone::start()
{
    m_socket.connectToHost(m_cfg.host, m_cfg.port);
}

void PickingPhone::stop()
{
    if (m_done)
        return;
    // A request still open is recorded as STOPPED but raises no counter, so sent can exceed
    // answered, timeouts and unknown together.
    if (m_waiting)
        m_stats->note(m_sentMs, m_cfg.index, int(m_step), m_clock.nsecsElapsed() / 1000, "STOPPED");
    finish();
}

void PickingPhone::send(Step step, const QString& text)
{
    if (m_done)
        return;
    // A negative limit means none. m_requests is kept across reconnections and counts logins too,
    // so with a limit of 3 the fourth call ends the phone instead of sending.
    if (m_cfg.maxRequests >= 0 && m_requests >= m_cfg.maxRequests) {
        finish();
        return;
    }
    m_step = step;
    ++m_requests;
    ++m_stats->sent;
    say(QStringLiteral("> ") + text);
    m_waiting = true;
    m_sentMs = QDateTime::currentMSecsSinceEpoch();
    m_clock.start();
    m_timer.start(m_cfg.replyTimeoutMs);
    m_socket.write(m_encoder.encode(text));
}

void PickingPhone::readReplies()
{
    // The decoder keeps a character split between two reads, and m_buffer keeps an unfinished
    // reply until its "$" arrives.
    m_buffer += m_decoder.decode(m_socket.readAll());
    qsizetype end;
    while ((end = m_buffer.indexOf(u'$')) >= 0) {
        const QString reply = m_buffer.left(end + 1);
        m_buffer.remove(0, end + 1);
        say(QStringLiteral("< ") + reply);
        // Every request of this phone gets exactly one reply; anything else is a goodbye.
        if (reply.startsWith(QStringLiteral("SMPS9999"))) {
            finish();
            return;
        }
        if (m_waiting)
            answered(reply);
    }
}

void PickingPhone::answered(const QString& reply)
{
    // Cleared before the step is handled: send() sets it again for the next request, and fail()
    // would otherwise count this answered request as unknown.
    m_waiting = false;
    m_timer.stop();
    ++m_stats->answered;
    const qint64 micros = m_clock.nsecsElapsed() / 1000;
    m_stats->latency.add(micros);
    const bool no = reply.contains(u"^NO$");
    if (no)
        ++m_stats->noReplies;
    m_stats->note(m_sentMs, m_cfg.index, int(m_step), micros, no ? "NO" : "OK");
    QString body = reply;
    body.chop(1); // "$"
    const QStringList parts = body.split(u'^');

    switch (m_step) {
    case Step::Login: {
        // value(1) yields an empty string when the part is missing; that splits into one field and
        // so fails the size check below.
        const QStringList f = parts.value(1).split(u'|');
        if (no || f.size() < 3) {
            // A refused login ends the phone even with waitForOrders, as connecting again would
            // send the same password.
            fail(QStringLiteral("로그인 실패"), false);
            return;
        }
        m_staffSrl = f[1];
        m_staffName = f[2];
        askOrders();
        return;
    }
    case Step::Orders: {
        // delivery_no|member_srl|company|tel|regdate|sale_no|picked|all
        QList<Order> open;
        for (qsizetype i = 1; i < parts.size(); ++i) {
            const QStringList f = parts[i].split(u'|');
            if (f.size() < 8)
                continue;
            const Order o{f[1], f[4], f[5]};
            if (m_skipped.contains(o.key()))
                continue;
            if (f[6] == f[7]) { // every line picked: report the order complete
                m_order = o;
                // Remembered before the report goes out, so a following list that still holds this
                // order does not get it reported again.
                m_skipped.insert(o.key());
                send(Step::Complete, QStringLiteral("SMPL0010|%1|%2|%3|%4|%5^x$")
                                         .arg(o.partner, o.regdate, o.saleNo, m_staffSrl, m_staffName));
                return;
            }
            open.append(o);
        }
        if (open.isEmpty()) {
            if (!m_cfg.waitForOrders) {
                finish();
                return;
            }
            m_skipped.clear(); // orders change meanwhile
            m_timer.start(kPollMs);
            return;
        }
        // Spreads the fleet over the open orders: with 3 open, phone 4 takes open[1] and phone 5
        // takes open[2].
        m_order = open[m_cfg.index % open.size()];
        send(Step::Lines,
             QStringLiteral("SMPL0002^%1|%2|%3$").arg(m_order.partner).arg(m_cfg.zoneFrom).arg(m_cfg.zoneTo));
        return;
    }
    case Step::Lines: {
        // goods|name|cases|packs|pieces|box|ball|price|col|row|state
        m_lines.clear();
        for (qsizetype i = 1; i < parts.size() && !no; ++i) {
            const QStringList f = parts[i].split(u'|');
            if (f.size() < 11)
                continue;
            // The three ordered counts fill %7 to %9 twice, as ordered and as picked: 1, 0 and 6
            // give "1|0|6|1|0|6|". One arg() call replaces all markers in a single pass, so a
            // percent sign inside a field is left alone.
            m_lines << QStringLiteral("SMPL0003|%1|%2|%3|%4|%5^%6|%7|%8|%9|%7|%8|%9|")
                               .arg(m_order.partner, m_order.regdate, m_order.saleNo, m_staffSrl, m_staffName,
                                    f[0], f[2], f[3], f[4]) +
                           QStringList{f[5], f[6], f[7]}.join(u'|') + u'$';
        }
        // Without this the same order could be chosen again on each new list, with nothing to
        // report for it.
        if (m_lines.isEmpty())
            m_skipped.insert(m_order.key());
        nextLine();
        return;
    }
    case Step::Line:
        nextLine();
        return;
    case Step::Complete:
        askOrders();
        return;
    }
}

void PickingPhone::askOrders()
{
    send(Step::Orders, QStringLiteral("SMPL0004^x$"));
}

void PickingPhone::nextLine()
{
    if (m_lines.isEmpty()) {
        askOrders();
        return;
    }
    send(Step::Line, m_lines.takeFirst());
}

void PickingPhone::timedOut()
{
    ++m_stats->timeouts;
    m_stats->note(m_sentMs, m_cfg.index, int(m_step), m_clock.nsecsElapsed() / 1000, "TIMEOUT");
    say(QStringLiteral("! 응답 없음 (%1 ms)").arg(m_cfg.replyTimeoutMs));
    m_waiting = false;
    // The unanswered request is not repeated; m_lines is rebuilt when an order's lines are next
    // asked for.
    askOrders();
}

void PickingPhone::fail(const QString& why, bool connectAgain)
{
    if (m_done)
        return;
    m_timer.stop();
    if (m_waiting) { // carried out or not, its reply is lost
        ++m_stats->unknown;
        m_stats->note(m_sentMs, m_cfg.index, int(m_step), m_clock.nsecsElapsed() / 1000, "UNKNOWN");
        m_waiting = false;
    }
    ++m_stats->errors;
    m_stats->note(QDateTime::currentMSecsSinceEpoch(), m_cfg.index, -1, 0, "ERROR");
    say(QStringLiteral("! ") + why);
    if (!m_cfg.waitForOrders || !connectAgain) {
        finish();
        return;
    }
    // As a phone does: connect again, log in again, and ask for orders afresh.
    m_socket.abort();
    m_buffer.clear();
    // Drops half a character left from the old connection, which would garble the first reply of
    // the new one.
    m_decoder.resetState();
    m_lines.clear();
    m_reconnecting = true;
    m_timer.start(kPollMs);
}

void PickingPhone::finish()
{
    // Set first, so that send() and fail() return early if closing the socket or a finished()
    // handler leads back here.
    m_done = true;
    m_waiting = false;
    m_reconnecting = false;
    m_timer.stop();
    m_socket.disconnectFromHost();
    Q_EMIT finished();
}

} // namespace velmora::devsim
