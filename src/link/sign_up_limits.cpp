/*
 * Limits sign-ups per address and for the whole hub over a sliding time window. Each admitted
 * sign-up leaves its time in both lists, and old times are trimmed before counting. Refused
 * attempts are not counted, so they do not lengthen the wait.
 */
#include "link/sign_up_limits.h"

#include <QDeadlineTimer>

namespace velmora {

SignUpLimits::SignUpLimits(Policy policy, std::function<qint64()> now)
    : m_policy(policy), m_now(std::move(now))
{
}

qint64 SignUpLimits::now() const
{
    return m_now ? m_now() : QDeadlineTimer::current().deadline();
}

void SignUpLimits::trim(QList<qint64>& times, qint64 t) const
{
    // Times are appended in ascending order, so the expired ones are at the front. With a window
    // of 1000, a time of 500 goes at t = 1500.
    qsizetype gone = 0;
    while (gone < times.size() && t - times[gone] >= m_policy.windowMs)
        ++gone;
    times.remove(0, gone);
}

bool SignUpLimits::tellOnce(qint64& told, qint64 t) const
{
    if (told >= 0 && t - told < m_policy.windowMs)
        return false;
    told = t;
    return true;
}

SignUpLimits::Outcome SignUpLimits::admit(const QHostAddress& address)
{
    const qint64 t = now();
    if (m_entries.size() >= m_policy.maxAddresses) {
        for (auto it = m_entries.begin(); it != m_entries.end();) {
            trim(it->times, t);
            // A recent `told` keeps the entry, or the same window would be reported twice.
            const bool quiet = it->times.isEmpty() && (it->told < 0 || t - it->told >= m_policy.windowMs);
            it = quiet ? m_entries.erase(it) : std::next(it);
        }
        // Every address is busy: the newest are not remembered one by one, the hub's
        // count still holds them.
    }
    const QString key = address.toString();
    // Stands in for an address that finds the table full; its times are lost on return.
    Entry scratch;
    const bool remembered = m_entries.contains(key) || m_entries.size() < m_policy.maxAddresses;
    Entry& e = remembered ? m_entries[key] : scratch;
    trim(e.times, t);
    trim(m_hub.times, t);
    if (e.times.size() >= m_policy.perAddress)
        return {Verdict::AddressLimit, tellOnce(e.told, t)};
    if (m_hub.times.size() >= m_policy.hubWide)
        return {Verdict::HubLimit, tellOnce(m_hub.told, t)};
    e.times.append(t);
    m_hub.times.append(t);
    return {};
}

bool SignUpLimits::waitingFull()
{
    return tellOnce(m_waitingTold, now());
}

} // namespace velmora
