/*
 * Hashes passwords with libsodium's Argon2id and checks typed ones against a stored hash or clear
 * text. A check of a hash first asks an in-process cache of pairs that matched before; only
 * checkPassword goes on to the slow verification, and it adds each new match to the cache. The
 * cache is shared by all threads, so a mutex guards its map. A separate keyed digest, without a
 * salt, serves look-ups by password. Functions that need libsodium call ensureSodium first.
 */
#include "core/password.h"

#include <QByteArray>
#include <QHash>
#include <atomic>
#include <mutex>
#include <sodium.h>
#include <stdexcept>

namespace velmora {

namespace {

// Argon2id at 19 MiB and two passes, the least current guidance accepts. A hash made with
// other parameters (older versions used 1 MiB) is made anew at its next successful check.
constexpr unsigned long long kOpsLimit = 2;
// In bytes: 19 * 1024 * 1024 = 19922944. Both limits go into new hashes and into the needs_rehash
// tests, so changing either makes existing hashes report needsRehash at their next match.
constexpr size_t kMemLimit = size_t(19) * 1024 * 1024;

// Raised before each slow verification, whether or not the password then matches; atomic because
// checks may run on several threads.
std::atomic<quint64> g_slowChecks{0};

void ensureSodium()
{
    // sodium_init gives 0 on the first start, 1 when already started and -1 on failure, so >= 0
    // takes both good answers. The result is kept: after a failure each later call throws again.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium could not start");
}

// The hub answers the same PDAs' and phones' logins all day, and one hash check takes tens
// of milliseconds of a core. A stored hash and password that checked out once are known
// here by a keyed digest under a key that lives only in this process's memory.
class VerifiedLogins
{
public:
    bool known(const QByteArray& stored, const QByteArray& password)
    {
        // The digest is made before the lock is taken, so threads hold the mutex only for the
        // look-up.
        const QByteArray mac = macOf(stored, password);
        std::lock_guard lock(m_mutex);
        const auto it = m_macs.constFind(stored);
        // Both digests come from macOf and so have the same length, which sodium_memcmp needs. A
        // known hash with another password answers false here and falls through to the slow check.
        return it != m_macs.cend() &&
               sodium_memcmp(it->constData(), mac.constData(), size_t(mac.size())) == 0;
    }
    void add(const QByteArray& stored, const QByteArray& password)
    {
        const QByteArray mac = macOf(stored, password);
        std::lock_guard lock(m_mutex);
        // Emptying the whole map costs no more than one slow check per login again, and needs no
        // record of which entries are old.
        if (m_macs.size() >= kMaxEntries)
            m_macs.clear();
        m_macs.insert(stored, mac);
    }

private:
    static constexpr qsizetype kMaxEntries = 10000;
    QByteArray macOf(const QByteArray& stored, const QByteArray& password)
    {
        // macOf runs outside m_mutex, so call_once makes sure that one thread creates the key and
        // the others wait until it is complete.
        std::call_once(m_keyMade, [this] { crypto_generichash_keygen(m_key); });
        crypto_generichash_state st;
        crypto_generichash_init(&st, m_key, sizeof m_key, crypto_generichash_BYTES);
        // The length goes in first to mark where the hash ends: without it "ab" + "c" and "a" +
        // "bc" would feed the same bytes and give the same digest.
        const unsigned long long storedSize = static_cast<unsigned long long>(stored.size());
        crypto_generichash_update(&st, reinterpret_cast<const unsigned char*>(&storedSize),
                                  sizeof storedSize);
        crypto_generichash_update(&st, reinterpret_cast<const unsigned char*>(stored.constData()),
                                  storedSize);
        crypto_generichash_update(&st, reinterpret_cast<const unsigned char*>(password.constData()),
                                  static_cast<unsigned long long>(password.size()));
        QByteArray out(crypto_generichash_BYTES, Qt::Uninitialized);
        crypto_generichash_final(&st, reinterpret_cast<unsigned char*>(out.data()), size_t(out.size()));
        return out;
    }

    std::once_flag m_keyMade;
    unsigned char m_key[crypto_generichash_KEYBYTES];
    std::mutex m_mutex;
    // Stored hash to digest of that hash and its password; the password itself is not kept.
    QHash<QByteArray, QByteArray> m_macs;
};

VerifiedLogins& verifiedLogins()
{
    static VerifiedLogins cache;
    return cache;
}

} // namespace

QString hashPassword(const QString& password)
{
    ensureSodium();
    const QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, pw.constData(), static_cast<unsigned long long>(pw.size()), kOpsLimit,
                              kMemLimit, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("password hashing ran out of memory");
    return QString::fromLatin1(out);
}

bool isPasswordHash(const QString& stored)
{
    return stored.startsWith(QStringLiteral("$argon2"));
}

std::optional<PasswordCheck> quickPasswordCheck(const QString& stored, const QString& password)
{
    // For clear text the answer is final, a mismatch included. For a hash this function never says
    // "wrong", only "match" or "not known yet".
    if (!isPasswordHash(stored))
        return checkPassword(stored, password);
    ensureSodium();
    const QByteArray s = stored.toLatin1();
    if (!verifiedLogins().known(s, password.toUtf8()))
        return std::nullopt;
    PasswordCheck r;
    r.match = true;
    r.needsRehash = crypto_pwhash_str_needs_rehash(s.constData(), kOpsLimit, kMemLimit) != 0;
    return r;
}

PasswordCheck checkPassword(const QString& stored, const QString& password)
{
    PasswordCheck r;
    if (!isPasswordHash(stored)) {
        // An empty password never matches, not even an empty stored value. A clear text match asks
        // for a rehash, so the row can be replaced by a hash.
        r.match = !password.isEmpty() && stored == password;
        r.needsRehash = r.match;
        return r;
    }
    ensureSodium();
    const QByteArray s = stored.toLatin1();
    const QByteArray pw = password.toUtf8();
    if (verifiedLogins().known(s, pw)) {
        r.match = true;
    } else {
        ++g_slowChecks;
        r.match = crypto_pwhash_str_verify(s.constData(), pw.constData(),
                                           static_cast<unsigned long long>(pw.size())) == 0;
        if (r.match)
            verifiedLogins().add(s, pw);
    }
    // Reported only with a match, since a new hash can be made only from the right password.
    // Cached matches are tested too, so the request repeats until the row is stored anew.
    r.needsRehash = r.match && crypto_pwhash_str_needs_rehash(s.constData(), kOpsLimit, kMemLimit) != 0;
    return r;
}

quint64 slowPasswordChecks()
{
    return g_slowChecks.load();
}

QString keyedPasswordDigest(const QByteArray& key, const QString& password)
{
    ensureSodium();
    if (key.size() != crypto_generichash_KEYBYTES)
        throw std::invalid_argument("password digest key must be 32 bytes");
    const QByteArray pw = password.toUtf8();
    unsigned char out[crypto_generichash_BYTES];
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(pw.constData()),
                       static_cast<unsigned long long>(pw.size()),
                       reinterpret_cast<const unsigned char*>(key.constData()), size_t(key.size()));
    // No salt goes in: the same key and password must give the same text each time, or a look-up
    // would find nothing.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(out), sizeof out).toHex());
}

QByteArray newDigestKey()
{
    ensureSodium();
    QByteArray key(crypto_generichash_KEYBYTES, Qt::Uninitialized);
    randombytes_buf(key.data(), size_t(key.size()));
    return key;
}

} // namespace velmora
