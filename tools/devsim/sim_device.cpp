/*
 * Turns a script into steps, plays them over one connection and gathers latencies. SimDevice is a
 * state machine: next() takes the step at m_at and sets m_state, and the single timer's timeout is
 * read according to that state. A sent request leads through readReplies() to answered(), or to
 * timedOut(), and both lead back to next(), while failed() ends the device or, in loop mode,
 * connects again and starts the script over. Counters and the histogram live in the LoadStats
 * passed in by pointer, which must outlive the device.
 */
#include "sim_device.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <algorithm>
#include <cmath>

namespace velmora::devsim {

// Steps are appended as lines are read, so after an error the list still holds those from the
// lines before it.
bool parseScript(const QString& text, QList<Step>* steps, QString* error)
{
    const QStringList lines = text.split(u'\n');
    for (int n = 0; n < lines.size(); ++n) {
        QString line = lines[n];
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.trimmed().startsWith(u'#'))
            continue;
        if (line.startsWith(u'!')) {
            const QStringList words = line.mid(1).split(u' ', Qt::SkipEmptyParts);
            // "!sleep N", or "!sleep MIN-MAX": a wait drawn anew each time, as a person's is.
            const QStringList range =
                words.size() == 2 && words[0] == u"sleep" ? words[1].split(u'-') : QStringList();
            // "!sleep 200" gives 200 for both bounds and "!sleep 200-500" gives 200 and 500.
            // "!sleep -5" splits into an empty text and "5", and the empty text fails toInt(), so
            // it is refused.
            bool ok = !range.isEmpty() && range.size() <= 2, okMax = true;
            const int ms = ok ? range[0].toInt(&ok) : 0;
            const int msMax = range.size() == 2 ? range[1].toInt(&okMax) : ms;
            if (!ok || !okMax || ms < 0 || msMax < ms || msMax > 600000) {
                *error = QStringLiteral("%1행: 알 수 없는 명령 \"%2\" (!sleep 밀리초 또는 !sleep 최소-최대)")
                             .arg(n + 1)
                             .arg(line);
                return false;
            }
            steps->append({Step::Sleep, {}, ms, msMax});
            continue;
        }
        // The text is sent as written, with its leading and trailing spaces; trimming above serves
        // only to recognise blank lines and comments.
        if (!line.endsWith(u'$'))
            line += u'$';
        steps->append({Step::Send, line, 0, 0});
    }
    return true;
}

// Buckets 0 to 99 are 10 us wide, 100 to 1089 are 100 us and 1090 to 2080 are 10 ms. 1234 us falls
// in 100 + 2 = 102. Negative values count as 0, and from 10 s on everything shares the last
// bucket, which keeps the index inside the array.
int LatencyHistogram::bucketOf(qint64 us)
{
    us = std::max<qint64>(us, 0);
    if (us < 1000)
        return int(us / 10);
    if (us < 100000)
        return 100 + int((us - 1000) / 100);
    return 1090 + int(std::min<qint64>((us - 100000) / 10000, 990));
}

// Inverse of bucketOf(), giving the exclusive upper edge: bucket 102 ends at 1000 + 3 * 100 = 1300
// us. The limits and widths of both functions must change together, along with the array size.
qint64 LatencyHistogram::upperOf(int b)
{
    if (b < 100)
        return qint64(b + 1) * 10;
    if (b < 1090)
        return 1000 + qint64(b - 100 + 1) * 100;
    return 100000 + qint64(b - 1090 + 1) * 10000;
}

void LatencyHistogram::add(qint64 micros)
{
    ++m_buckets[size_t(bucketOf(micros))];
    ++m_count;
    m_max = std::max(m_max, micros);
}

qint64 LatencyHistogram::percentile(double p) const
{
    if (m_count == 0)
        return 0;
    // The rank counts from 1: with 10 samples the 50th percentile is the 5th smallest and the 95th
    // is the 10th, as 9.5 rounds up. At least 1, so that p = 0 does not stop at an empty first
    // bucket.
    const qint64 rank = std::max<qint64>(1, qint64(std::ceil(p / 100.0 * double(m_count))));
    qint64 seen = 0;
    for (size_t b = 0; b < m_buckets.size(); ++b) {
        seen += m_buckets[b];
        // A bucket's edge can lie above every sample: a single 1234 us would read as 1300, so the
        // maximum caps it.
        if (seen >= rank)
            return std::min(upperOf(int(b)), m_max);
    }
    return m_max;
}

SimDevice::SimDevice(Config config, QList<Step> steps, LoadStats* stats, QObject* parent)
    : QObject(parent), m_cfg(std::move(config)), m_steps(std::move(steps)), m_stats(stats)
{
    m_timer.setSingleShot(true);
    connect(&m_socket, &QTcpSocket::connected, this, &SimDevice::next);
    connect(&m_socket, &QTcpSocket::readyRead, this, &SimDevice::readReplies);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, [this] { failed(m_socket.errorString()); });
    connect(&m_timer, &QTimer::timeout, this, [this] {
        switch (m_state) {
        case Sleeping:
        case Settling:
            m_state = Idle;
            next();
            break;
        case Waiting:
            timedOut();
            break;
        case Listening:
            finish();
            break;
        case Reconnecting:
            m_state = Idle;
            m_socket.connectToHost(m_cfg.host, m_cfg.port);
            break;
        case Idle:
            break;
        }
    });
}

void SimDevice::start()
{
    m_socket.connectToHost(m_cfg.host, m_cfg.port);
}

void SimDevice::stop()
{
    if (m_done)
        return;
    if (m_state == Waiting) // sent, and its reply may still come: neither answered nor lost
        m_stats->note(m_sentMs, m_cfg.index, int(m_sentStep), m_clock.nsecsElapsed() / 1000, "STOPPED");
    finish();
}

void SimDevice::next()
{
    if (m_done)
        return;
    // Checked before sleeps as well, so a device at its limit ends without a last wait.
    if (m_cfg.maxRequests >= 0 && m_requests >= m_cfg.maxRequests) {
        finish();
        return;
    }
    if (m_at >= m_steps.size()) {
        if (!m_cfg.loop) {
            if (m_cfg.listenMs > 0 && m_state != Listening) {
                m_state = Listening;
                m_timer.start(m_cfg.listenMs);
                return;
            }
            finish();
            return;
        }
        m_at = 0;
    }
    const Step& step = m_steps[m_at++];
    if (step.kind == Step::Sleep) {
        m_state = Sleeping;
        // bounded() excludes its argument, hence the + 1: for 200 to 500 it draws 0 to 300, and
        // both ends can occur.
        m_timer.start(step.msMax > step.ms
                          ? step.ms + int(QRandomGenerator::global()->bounded(step.msMax - step.ms + 1))
                          : step.ms);
        return;
    }
    say(QStringLiteral("> ") + step.text);
    ++m_requests;
    ++m_stats->sent;
    // With no reply awaited, settleMs only paces the sending; such requests are counted as sent
    // but get no latency and no record line.
    if (!m_cfg.awaitReplies) {
        m_socket.write(m_encoder.encode(step.text));
        m_state = Settling;
        m_timer.start(m_cfg.settleMs);
        return;
    }
    m_state = Waiting;
    // m_at already points past this step.
    m_sentStep = m_at - 1;
    m_sentMs = QDateTime::currentMSecsSinceEpoch();
    m_clock.start();
    m_timer.start(m_cfg.replyTimeoutMs);
    m_socket.write(m_encoder.encode(step.text));
}

void SimDevice::readReplies()
{
    m_buffer += m_decoder.decode(m_socket.readAll());
    // Takes all complete replies at once: "A$B$C" gives "A$" and "B$", and "C" stays buffered for
    // the next read.
    const qsizetype end = m_buffer.lastIndexOf(u'$');
    if (end < 0)
        return;
    QStringList replies = m_buffer.left(end + 1).split(u'$', Qt::SkipEmptyParts);
    for (QString& r : replies)
        r += u'$';
    m_buffer.remove(0, end + 1);
    // However many replies arrive together, they count as one answer to the request.
    if (m_state == Waiting) {
        answered(replies);
        return;
    }
    for (const QString& r : std::as_const(replies))
        say(QStringLiteral("< ") + r);
    // Each further reply restarts the wait, so the next step begins after settleMs of silence.
    // Without awaited replies the timer paces the sending and must not be pushed back.
    if (m_state == Settling && m_cfg.awaitReplies)
        m_timer.start(m_cfg.settleMs);
}

void SimDevice::answered(const QStringList& replies)
{
    m_timer.stop();
    ++m_stats->answered;
    const qint64 micros = m_clock.nsecsElapsed() / 1000;
    m_stats->latency.add(micros);
    const bool no =
        std::any_of(replies.begin(), replies.end(), [](const QString& r) { return r.contains(u"^NO$"); });
    if (no)
        ++m_stats->noReplies;
    m_stats->note(m_sentMs, m_cfg.index, int(m_sentStep), micros, no ? "NO" : "OK");
    for (const QString& r : replies)
        say(QStringLiteral("< ") + r);
    if (print) {
        // Requests with several body parts answer several times: collect them first.
        m_state = Settling;
        m_timer.start(m_cfg.settleMs);
    } else {
        m_state = Idle;
        next();
    }
}

void SimDevice::timedOut()
{
    ++m_stats->timeouts;
    m_stats->note(m_sentMs, m_cfg.index, int(m_sentStep), m_clock.nsecsElapsed() / 1000, "TIMEOUT");
    say(QStringLiteral("! 응답 없음 (%1 ms)").arg(m_cfg.replyTimeoutMs));
    // A time-out does not end the run or repeat the request; the script goes on with its next
    // step.
    m_state = Idle;
    next();
}

void SimDevice::failed(const QString& why)
{
    if (m_done)
        return;
    m_timer.stop();
    if (m_state == Waiting) {
        // The request may have been carried out with its reply lost on the way, as with a
        // time-out: neither stored nor lost.
        ++m_stats->unknown;
        m_stats->note(m_sentMs, m_cfg.index, int(m_sentStep), m_clock.nsecsElapsed() / 1000, "UNKNOWN");
        say(QStringLiteral("! 응답 전에 연결이 끊김 (결과 모름)"));
    }
    ++m_stats->errors;
    m_stats->note(QDateTime::currentMSecsSinceEpoch(), m_cfg.index, -1, 0, "ERROR");
    say(QStringLiteral("! 연결 오류: ") + why);
    if (!m_cfg.loop) {
        finish();
        return;
    }
    // A PDA connects again and its user logs in again: the script starts over.
    m_socket.abort();
    m_buffer.clear();
    m_decoder.resetState();
    // m_requests is not reset with the position, so maxRequests spans all connections of the
    // device.
    m_at = 0;
    m_state = Reconnecting;
    m_timer.start(m_cfg.reconnectMs);
}

void SimDevice::finish()
{
    // Set before the socket closes and the signal goes out, so that next(), failed() and stop() do
    // nothing from then on.
    m_done = true;
    m_state = Idle;
    m_timer.stop();
    m_socket.disconnectFromHost();
    Q_EMIT finished();
}

} // namespace velmora::devsim
