#include "core/password.h"

#include <atomic>
#include <sodium.h>
#include <stdexcept>

namespace velmora {

namespace {

// Argon2id at 19 MiB and two passes, the least current guidance accepts. A hash made with
// other parameters (older versions used 1 MiB) is made anew at its next successful check.
constexpr unsigned long long kOpsLimit = 2;
constexpr size_t kMemLimit = size_t(19) * 1024 * 1024;

std::atomic<quint64> g_slowChecks{0};

void ensureSodium()
{
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium could not start");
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

PasswordCheck checkPassword(const QString& stored, const QString& password)
{
    PasswordCheck r;
    if (!isPasswordHash(stored)) {
        r.match = !password.isEmpty() && stored == password;
        r.needsRehash = r.match;
        return r;
    }
    ensureSodium();
    ++g_slowChecks;
    const QByteArray s = stored.toLatin1();
    const QByteArray pw = password.toUtf8();
    r.match = crypto_pwhash_str_verify(s.constData(), pw.constData(),
                                       static_cast<unsigned long long>(pw.size())) == 0;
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
