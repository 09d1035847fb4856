#pragma once
// Money and quantity arithmetic that reports overflow instead of wrapping: a sum that
// leaves 64 bits is refused by the caller, never stored or shown wrong.

#include <QtGlobal>
#include <optional>

namespace velmora {

inline std::optional<qint64> addChecked(qint64 a, qint64 b)
{
    qint64 r = 0;
    if (__builtin_add_overflow(a, b, &r))
        return std::nullopt;
    return r;
}

inline std::optional<qint64> mulChecked(qint64 a, qint64 b)
{
    qint64 r = 0;
    if (__builtin_mul_overflow(a, b, &r))
        return std::nullopt;
    return r;
}

} // namespace velmora
