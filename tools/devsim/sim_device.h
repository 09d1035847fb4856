#pragma once
// One simulated device: a TCP connection that walks a script of requests, waiting for
// each reply (CP949 text ended by "$") before the next.

#include "core/code_page.h"

#include <QElapsedTimer>
#include <QObject>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTcpSocket>
#include <QTextStream>
#include <QTimer>
#include <array>
#include <functional>

namespace velmora::devsim {

struct Step
{
    enum Kind { Send, Sleep } kind = Send;
    QString text;  // Send: with its final "$"
    int ms = 0;    // Sleep
    int msMax = 0; // Sleep: a wait drawn between ms and msMax when above ms
};

// Reads a script: one request per line ("$" added when missing); empty lines and lines
// starting with "#" are skipped; "!sleep N" waits N ms, "!sleep MIN-MAX" a random wait
// between the two. False with a reason on error.
bool parseScript(const QString& text, QList<Step>* steps, QString* error);

// Latencies in a bounded histogram: 10 us steps below 1 ms, 100 us to 100 ms, 10 ms to 10 s.
class LatencyHistogram
{
public:
    void add(qint64 micros);
    qint64 count() const { return m_count; }
    // Upper bound of the bucket holding the p-th percentile, in microseconds.
    qint64 percentile(double p) const;
    qint64 max() const { return m_max; }

private:
    static int bucketOf(qint64 us);
    static qint64 upperOf(int bucket);
    std::array<qint64, 100 + 990 + 991> m_buckets{};
    qint64 m_count = 0;
    qint64 m_max = 0;
};

struct LoadStats
{
    qint64 sent = 0;
    qint64 answered = 0;
    qint64 noReplies = 0; // answers holding "^NO$"
    qint64 timeouts = 0;
    qint64 errors = 0;  // connection failures
    qint64 unknown = 0; // awaiting their reply when the connection broke: stored or not
    LatencyHistogram latency;
    // When set, one line per request's outcome, for figures by time window:
    // "<sent, ms since the epoch> <device> <step> <latency us> OK|NO|TIMEOUT|UNKNOWN|ERROR|STOPPED"
    // (STOPPED: still awaiting its reply when the run ended; UNKNOWN: awaiting it when the
    // connection broke, so the server may or may not have carried it out).
    // The step is the request's index in the script (a phone's step kind); -1 for a
    // connection failure.
    QTextStream* record = nullptr;
    void note(qint64 sentMs, int device, int step, qint64 latencyUs, const char* outcome)
    {
        if (record)
            *record << sentMs << ' ' << device << ' ' << step << ' ' << latencyUs << ' ' << outcome << '\n';
    }
};

class SimDevice : public QObject
{
    Q_OBJECT
public:
    struct Config
    {
        QString host;
        quint16 port = 0;
        int replyTimeoutMs = 5000;
        bool loop = false;        // load mode: start the script over when it ends, and connect
                                  // again after a broken connection, as a PDA does
        int reconnectMs = 500;    // load mode: wait before connecting again
        qint64 maxRequests = -1;  // load mode: stop after this many requests
        int settleMs = 100;       // scripted mode: time to collect further replies
        bool awaitReplies = true; // false: send on without waiting (the picking system's requests
                                  // mostly get none)
        int listenMs = 0;         // after the script: print what arrives for this long
        int index = 0;            // this device's number in the fleet, for the record
    };

    SimDevice(Config config, QList<Step> steps, LoadStats* stats, QObject* parent = nullptr);
    void start();
    void stop();
    bool isDone() const { return m_done; }

    // Scripted mode output: every sent request, reply and notice.
    std::function<void(const QString& line)> print;

Q_SIGNALS:
    void finished();

private:
    void next();
    void readReplies();
    void answered(const QStringList& replies);
    void timedOut();
    void failed(const QString& why);
    void finish();
    void say(const QString& line)
    {
        if (print)
            print(line);
    }

    Config m_cfg;
    QList<Step> m_steps;
    LoadStats* m_stats;
    QTcpSocket m_socket;
    QStringEncoder m_encoder{kWireCodePage};
    QStringDecoder m_decoder{kWireCodePage};
    QString m_buffer;
    QTimer m_timer; // reply timeout, sleeps, settling
    QElapsedTimer m_clock;
    qsizetype m_at = 0;
    qsizetype m_sentStep = -1; // script index of the request awaiting its reply
    qint64 m_sentMs = 0;
    qint64 m_requests = 0;
    enum State { Idle, Waiting, Settling, Sleeping, Listening, Reconnecting } m_state = Idle;
    bool m_done = false;
};

} // namespace velmora::devsim
