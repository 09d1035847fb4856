#pragma once
// Salted password hashes (libsodium's Argon2id string format) for staff and partners.

#include <QString>
#include <optional>

namespace velmora {

struct PasswordCheck
{
    bool match = false;
    // The stored text was clear text or weaker parameters: store hashPassword() anew.
    bool needsRehash = false;
};

QString hashPassword(const QString& password);
bool isPasswordHash(const QString& stored);
// Compares a typed password with a stored value, hashed or (from older rows) clear text.
// A hash and password that matched once in this process match again without the slow check.
PasswordCheck checkPassword(const QString& stored, const QString& password);
// checkPassword's answer when it costs no salted hash (clear text, or a pair that matched
// before); none when only the slow check can tell. Threads that serve devices ask this
// first and leave the rest to a thread that may wait.
std::optional<PasswordCheck> quickPasswordCheck(const QString& stored, const QString& password);

// How many salted hashes checkPassword has verified so far in this process (the slow part
// of a first login; benchmarks and tests count them).
quint64 slowPasswordChecks();

// Keyed BLAKE2b digest of a password (hex, 64 characters): finds a password's row by an
// indexed look-up, which a salted hash cannot. `key` must be 32 bytes.
QString keyedPasswordDigest(const QByteArray& key, const QString& password);
// 32 random bytes for keyedPasswordDigest.
QByteArray newDigestKey();

} // namespace velmora
