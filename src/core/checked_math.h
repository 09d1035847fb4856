#pragma once
// Money and quantity arithmetic that reports overflow instead of wrapping: a sum that
// leaves 64 bits is refused by the caller, never stored or shown wrong.

#include <QtGlobal>
#include <optional>
#include <stdexcept>

namespace velmora {

// Thrown when a number leaves the range it must fit: TextToInt beyond 32 bits, a sum
// beyond 64 bits.
class NumberRangeError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

inline std::optional<qint64> addChecked(qint64 a, qint64 b)
{
    qint64 r = 0;
    if (__builtin_add_overflow(a, b, &r))
        return std::nullopt;
    return r;
}

// For sums whose overflow the caller turns into a refusal further up.
inline qint64 addOrThrow(qint64 a, qint64 b, const char* what = "sum out of range")
{
    const auto r = addChecked(a, b);
    if (!r)
        throw NumberRangeError(what);
    return *r;
}

inline std::optional<qint64> mulChecked(qint64 a, qint64 b)
{
    qint64 r = 0;
    if (__builtin_mul_overflow(a, b, &r))
        return std::nullopt;
    return r;
}

inline qint64 mulOrThrow(qint64 a, qint64 b, const char* what = "product out of range")
{
    const auto r = mulChecked(a, b);
    if (!r)
        throw NumberRangeError(what);
    return *r;
}

} // namespace velmora
