// Fuzz builds only: libsodium's Argon2id costs tens of milliseconds and 19 MiB a password,
// which a sign-up, a login that upgrades a clear-text password or an imported staff file
// pays on every input. These definitions take the place of the library's for the fuzz
// targets (the executable's own symbols win) with a keyless BLAKE2b digest in the same
// string form, so the code under test runs the same paths a thousand times faster.

#include <cstring>
#include <sodium.h>

namespace {

constexpr char kPrefix[] = "$argon2id$v=19$m=19456,t=2,p=1$";

void digest(char* out, const char* passwd, unsigned long long passwdlen)
{
    unsigned char d[32];
    crypto_generichash(d, sizeof d, reinterpret_cast<const unsigned char*>(passwd), passwdlen, nullptr, 0);
    std::strcpy(out, kPrefix);
    sodium_bin2hex(out + sizeof kPrefix - 1, 65, d, sizeof d);
}

} // namespace

extern "C" {

int crypto_pwhash_str_alg(char out[crypto_pwhash_STRBYTES], const char* const passwd,
                          unsigned long long passwdlen, unsigned long long, size_t, int)
{
    digest(out, passwd, passwdlen);
    return 0;
}

int crypto_pwhash_str_verify(const char str[crypto_pwhash_STRBYTES], const char* const passwd,
                             unsigned long long passwdlen)
{
    char expected[crypto_pwhash_STRBYTES];
    digest(expected, passwd, passwdlen);
    return std::strcmp(str, expected) == 0 ? 0 : -1;
}

int crypto_pwhash_str_needs_rehash(const char str[crypto_pwhash_STRBYTES], unsigned long long, size_t)
{
    return std::strncmp(str, kPrefix, sizeof kPrefix - 1) == 0 ? 0 : 1;
}

} // extern "C"
