#include "core/password.h"

#include <sodium.h>
#include <stdexcept>

namespace velmora {

namespace {

// Staff log in by password alone, so a login verifies every stored hash in turn:
// parameters are chosen so that fifty of them stay well under a second.
constexpr unsigned long long kOpsLimit = 2;
constexpr size_t kMemLimit = 1024 * 1024;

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

bool isPasswordHash(const QString& stored) { return stored.startsWith(QStringLiteral("$argon2")); }

PasswordCheck checkPassword(const QString& stored, const QString& password)
{
    PasswordCheck r;
    if (!isPasswordHash(stored)) {
        r.match = !password.isEmpty() && stored == password;
        r.needsRehash = r.match;
        return r;
    }
    ensureSodium();
    const QByteArray s = stored.toLatin1();
    const QByteArray pw = password.toUtf8();
    r.match = crypto_pwhash_str_verify(s.constData(), pw.constData(), static_cast<unsigned long long>(pw.size())) == 0;
    r.needsRehash = r.match && crypto_pwhash_str_needs_rehash(s.constData(), kOpsLimit, kMemLimit) != 0;
    return r;
}

} // namespace velmora
