/*
 * Slows down password guessing with a record of failures and pauses per address and a budget of
 * failures for the whole port that refills with time. verdict() is asked before a password is
 * checked; failed() or succeeded() then reports the outcome, and only failures use up the budget.
 * A recent success lets an address through an empty budget but not through its own pause. Each of
 * these calls holds the one mutex for its whole length, and the private helpers rely on that.
 */
#include "link/login_throttle.h"

#include <QDeadlineTimer>
#include <algorithm>
#include <vector>

namespace velmora {

LoginThrottle::LoginThrottle() : LoginThrottle(Policy{}) {}

LoginThrottle::LoginThrottle(Policy policy, std::function<qint64()> now)
    : m_policy(policy), m_now(std::move(now)), m_portTokens(policy.portBurst)
{
}

qint64 LoginThrottle::now() const
{
    if (m_now)
        return m_now();
    // This clock is monotonic, so setting the computer's time neither ends nor stretches a pause.
    return QDeadlineTimer::current().deadline();
}

QString LoginThrottle::keyOf(const QHostAddress& address)
{
    bool v4 = false;
    // An IPv4 address written in its mapped IPv6 form gives the same key as the plain one.
    const quint32 ip4 = address.toIPv4Address(&v4);
    if (v4)
        return QHostAddress(ip4).toString();
    // One IPv6 host holds a whole /64; counting each of its addresses apart would let it
    // start afresh at will.
    Q_IPV6ADDR ip6 = address.toIPv6Address();
    for (int i = 8; i < 16; ++i)
        ip6[i] = 0;
    return QHostAddress(ip6).toString() + QStringLiteral("/64");
}

void LoginThrottle::refreshPort(qint64 t)
{
    // On the first call, or when the clock has gone back, only the mark is set and no token is
    // added.
    if (m_portRefilled < 0 || t < m_portRefilled) {
        m_portRefilled = t;
        return;
    }
    const qint64 steps = (t - m_portRefilled) / std::max<qint64>(1, m_policy.portRefillMs);
    if (steps > 0) {
        m_portTokens = std::min<double>(m_policy.portBurst, m_portTokens + double(steps));
        // The mark moves by whole steps, so the remainder counts towards the next token: with a
        // step of 1000 ms, 2500 ms give two tokens and leave 500 ms.
        m_portRefilled += steps * m_policy.portRefillMs;
    }
}

void LoginThrottle::age(Entry& e, qint64 t) const
{
    // Only an address that has never paused is forgiven its failures one by one; one that
    // has keeps starting longer pauses until it is forgotten.
    if (e.pauses == 0 && e.failures > 0 && e.lastFailure >= 0) {
        const qint64 steps = (t - e.lastFailure) / std::max<qint64>(1, m_policy.forgiveMs);
        if (steps > 0) {
            e.failures = int(std::max<qint64>(0, e.failures - steps));
            e.lastFailure += steps * m_policy.forgiveMs;
        }
    }
}

namespace {

// A negative time means that it never happened.
bool forgettable(qint64 t, qint64 lastFailure, qint64 pausedUntil, qint64 lastSuccess,
                 const LoginThrottle::Policy& p)
{
    return (lastFailure < 0 || t - lastFailure >= p.forgetMs) && pausedUntil <= t &&
           (lastSuccess < 0 || t - lastSuccess >= p.trustedMs);
}

} // namespace

void LoginThrottle::prune(qint64 t)
{
    if (m_entries.size() < m_policy.maxAddresses)
        return;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (forgettable(t, it->lastFailure, it->pausedUntil, it->lastSuccess, m_policy))
            it = m_entries.erase(it);
        else
            ++it;
    }
    if (m_entries.size() < m_policy.maxAddresses)
        return;
    // Still full: the addresses quiet the longest go, those pausing last.
    std::vector<std::pair<qint64, QString>> order;
    order.reserve(size_t(m_entries.size()));
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        const qint64 last = std::max(it->lastFailure, it->lastSuccess);
        // An address in a pause is ranked as if it had been active forgetMs later.
        order.emplace_back(it->pausedUntil > t ? last + m_policy.forgetMs : last, it.key());
    }
    std::sort(order.begin(), order.end());
    // Goes down to nine tenths, so the sort is not repeated at every new address: with a limit of
    // 1000 and 1000 entries, 100 go.
    const size_t drop = size_t(m_entries.size()) - size_t(m_policy.maxAddresses) * 9 / 10;
    for (size_t i = 0; i < drop && i < order.size(); ++i)
        m_entries.remove(order[i].second);
}

LoginThrottle::Verdict LoginThrottle::verdict(const QHostAddress& address)
{
    std::lock_guard lock(m_mutex);
    const qint64 t = now();
    refreshPort(t);
    bool trusted = false;
    const auto it = m_entries.find(keyOf(address));
    if (it != m_entries.end()) {
        Entry& e = *it;
        age(e, t);
        if (e.pausedUntil > t)
            return Verdict::Paused;
        trusted = e.lastSuccess >= 0 && t - e.lastSuccess < m_policy.trustedMs;
    }
    if (!trusted && m_portTokens < 1.0)
        return Verdict::PortHeld;
    return Verdict::Check;
}

std::optional<LoginThrottle::PauseStarted> LoginThrottle::failed(const QHostAddress& address)
{
    std::lock_guard lock(m_mutex);
    const qint64 t = now();
    refreshPort(t);
    m_portTokens = std::max(0.0, m_portTokens - 1.0);
    const QString key = keyOf(address);
    auto it = m_entries.find(key);
    if (it == m_entries.end()) {
        prune(t);
        it = m_entries.insert(key, Entry{});
    } else if (forgettable(t, it->lastFailure, it->pausedUntil, -1, m_policy)) {
        // An address quiet for long enough starts over, pauses included. The test above passes -1
        // for the success, so a recent login does not keep old failures alive; its time is carried
        // over.
        const qint64 success = it->lastSuccess;
        *it = Entry{};
        it->lastSuccess = success;
    }
    Entry& e = *it;
    age(e, t);
    ++e.failures;
    ++e.total;
    e.lastFailure = t;
    if (e.failures < m_policy.freeFailures)
        return std::nullopt;
    const int doublings = std::min(e.pauses, 40);
    // Each pause doubles the last up to the maximum: a first one of 1000 ms is followed by 2000
    // and 4000. The cap of 40 bounds the shift.
    const qint64 pause = std::min(m_policy.maxPauseMs, m_policy.firstPauseMs << doublings);
    ++e.pauses;
    e.pausedUntil = t + pause;
    e.failures = m_policy.freeFailures - 1; // the next failure starts the next pause
    return PauseStarted{key, pause, e.total};
}

void LoginThrottle::succeeded(const QHostAddress& address)
{
    std::lock_guard lock(m_mutex);
    const qint64 t = now();
    const QString key = keyOf(address);
    auto it = m_entries.find(key);
    if (it == m_entries.end()) {
        prune(t);
        it = m_entries.insert(key, Entry{});
    }
    // Failures stay: a peer that knows one password must not wipe its guesses with it.
    it->lastSuccess = t;
}

qint64 LoginThrottle::pauseLeft(const QHostAddress& address)
{
    std::lock_guard lock(m_mutex);
    const qint64 t = now();
    const auto it = m_entries.constFind(keyOf(address));
    // An unknown address and a pause already over both give 0.
    return it == m_entries.cend() ? 0 : std::max<qint64>(0, it->pausedUntil - t);
}

} // namespace velmora
