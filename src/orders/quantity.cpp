#include "orders/quantity.h"

#include "core/checked_math.h"

namespace velmora {

QuantitySplit SplitQuantity(qint64 q, qint64 boxInEa, qint64 ballInEa)
{
    QuantitySplit s;
    if (boxInEa > 0 && q >= boxInEa) {
        s.cases = q / boxInEa;
        q -= s.cases * boxInEa;
    }
    if (ballInEa > 0 && q >= ballInEa) {
        s.packs = q / ballInEa;
        q -= s.packs * ballInEa;
    }
    s.pieces = q;
    return s;
}

std::optional<qint64> QuantityPieces(const QuantitySplit& s, qint64 boxInEa, qint64 ballInEa)
{
    const auto cases = mulChecked(s.cases, boxInEa);
    const auto packs = mulChecked(s.packs, ballInEa);
    if (!cases || !packs)
        return std::nullopt;
    const auto sum = addChecked(*cases, *packs);
    return sum ? addChecked(*sum, s.pieces) : std::nullopt;
}

std::optional<QuantitySplit> CarryPieces(QuantitySplit line, qint64 p, qint64 boxInEa, qint64 ballInEa)
{
    // Truncating division keeps c * size within p, so only the column sums can overflow.
    if (boxInEa > 0) {
        const qint64 c = p / boxInEa;
        const auto cases = addChecked(line.cases, c);
        if (!cases)
            return std::nullopt;
        line.cases = *cases;
        p -= c * boxInEa;
    }
    if (ballInEa > 0) {
        const qint64 b = p / ballInEa;
        const auto packs = addChecked(line.packs, b);
        if (!packs)
            return std::nullopt;
        line.packs = *packs;
        p -= b * ballInEa;
    }
    line.pieces = p;
    return line;
}

std::optional<QuantitySplit> CarryPacks(QuantitySplit line, qint64 b, qint64 boxInEa, qint64 ballInEa)
{
    if (ballInEa <= 0) { // the cell takes no typing then; keep the value as it is
        line.packs = b;
        return line;
    }
    const auto pieces = mulChecked(b, ballInEa);
    if (!pieces)
        return std::nullopt;
    qint64 p = *pieces;
    if (boxInEa > 0) {
        const qint64 c = p / boxInEa;
        const auto cases = addChecked(line.cases, c);
        if (!cases)
            return std::nullopt;
        line.cases = *cases;
        p -= c * boxInEa;
    }
    line.packs = p / ballInEa;
    // A case size that is not a multiple of the pack size leaves loose pieces; keep them.
    const auto loose = addChecked(line.pieces, p - line.packs * ballInEa);
    if (!loose)
        return std::nullopt;
    line.pieces = *loose;
    return line;
}

} // namespace velmora
