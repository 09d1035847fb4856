#pragma once
// How many partners the ordering app may sign up. A sign-up costs a salted hash and leaves
// a row the office must look at, and anyone who finds the port can send one: each address
// may sign up a few per window, all addresses together a few more, and while many sign-ups
// wait for the office's approval none is taken.

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <functional>

namespace velmora {

struct SignUpPolicy
{
    int perAddress = 3;          // sign-ups one address may make per window
    int hubWide = 30;            // sign-ups of all addresses together per window
    qint64 windowMs = 3'600'000; // the window, sliding
    int maxWaiting = 200;        // partners signed up and not yet approved
    int maxAddresses = 10'000;   // addresses remembered at most
};

class SignUpLimits
{
public:
    using Policy = SignUpPolicy;

    enum class Verdict { Allowed, AddressLimit, HubLimit };
    struct Outcome
    {
        Verdict verdict = Verdict::Allowed;
        // The first refusal of its kind in the window (for the address, or for the hub):
        // the one to log.
        bool tell = false;
    };

    // `now` gives milliseconds on a monotonic clock; tests pass their own.
    explicit SignUpLimits(Policy policy = {}, std::function<qint64()> now = {});

    // Whether `address` may sign up now; an allowed sign-up counts at once.
    Outcome admit(const QHostAddress& address);
    // The waiting cap refused a sign-up; true for the first refusal in a window.
    bool waitingFull();
    const Policy& policy() const { return m_policy; }

private:
    struct Entry
    {
        QList<qint64> times; // allowed sign-ups within the window, oldest first
        qint64 told = -1;
    };
    qint64 now() const;
    void trim(QList<qint64>& times, qint64 t) const;
    bool tellOnce(qint64& told, qint64 t) const;

    Policy m_policy;
    std::function<qint64()> m_now;
    QHash<QString, Entry> m_entries;
    Entry m_hub;
    qint64 m_waitingTold = -1;
};

} // namespace velmora
