#pragma once
// Password guessing over a device port. Failures count per peer address, whatever the
// connection they came on, and per port: an address that fails a few times in a row is
// refused without any check for a pause that doubles with each further failure, and when
// the port as a whole has failed too often lately, only addresses that have logged in
// before are still checked. A refused attempt is answered like a wrong password, so the
// peer cannot tell a pause from a miss.

#include <QHash>
#include <QHostAddress>
#include <QString>
#include <functional>
#include <mutex>
#include <optional>

namespace velmora {

class LoginThrottle
{
public:
    struct Policy
    {
        // Failures an address may make before its first pause; one more starts it.
        int freeFailures = 5;
        // The first pause; each pause doubles the one before, up to maxPauseMs.
        qint64 firstPauseMs = 60'000;
        qint64 maxPauseMs = 3'600'000;
        // Before its first pause an address is forgiven one failure per this much time
        // without one, so the odd mistype never adds up.
        qint64 forgiveMs = 600'000;
        // An address is forgotten (its pauses too) once it has failed nothing for this long.
        qint64 forgetMs = 86'400'000;
        // Port-wide: failures of the port may burst to this many, then one per refill.
        int portBurst = 20;
        qint64 portRefillMs = 180'000;
        // An address that logged in within this time is still checked while the port is
        // held: the devices in use keep working through an attack from elsewhere.
        qint64 trustedMs = 86'400'000;
        // Addresses kept at most; the oldest quiet ones go first.
        int maxAddresses = 10'000;
    };

    enum class Verdict {
        Check,    // the attempt may be checked
        Paused,   // the address pauses
        PortHeld, // the port has failed too often; the address is not known
    };

    // A pause just began: logged once per pause.
    struct PauseStarted
    {
        QString address;
        qint64 pauseMs = 0;
        int failures = 0; // failures of the address since it was last forgotten
    };

    // `now` gives milliseconds on a monotonic clock; tests and the benchmark pass their own.
    LoginThrottle();
    explicit LoginThrottle(Policy policy, std::function<qint64()> now = {});

    // Whether a login from `address` may be checked now.
    Verdict verdict(const QHostAddress& address);
    // A checked attempt was wrong; returns the pause it started, if any.
    std::optional<PauseStarted> failed(const QHostAddress& address);
    // A checked attempt was right.
    void succeeded(const QHostAddress& address);

    // Milliseconds the address still pauses (0: none).
    qint64 pauseLeft(const QHostAddress& address);
    const Policy& policy() const { return m_policy; }

private:
    struct Entry
    {
        int failures = 0; // counted toward the next pause
        int total = 0;    // since the entry was made
        int pauses = 0;   // pauses so far; the next is twice the last
        qint64 lastFailure = -1;
        qint64 pausedUntil = -1;
        qint64 lastSuccess = -1;
    };

    static QString keyOf(const QHostAddress& address);
    qint64 now() const;
    void refreshPort(qint64 t);
    void age(Entry& e, qint64 t) const;
    void prune(qint64 t);

    Policy m_policy;
    std::function<qint64()> m_now;
    std::mutex m_mutex;
    QHash<QString, Entry> m_entries;
    double m_portTokens;
    qint64 m_portRefilled = -1;
};

} // namespace velmora
