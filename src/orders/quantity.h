#pragma once
// Quantities are stored in pieces and shown as cases, inner packs and pieces.

#include <QtGlobal>
#include <optional>

namespace velmora {

struct QuantitySplit
{
    qint64 cases = 0;
    qint64 packs = 0;
    qint64 pieces = 0;
    friend bool operator==(const QuantitySplit&, const QuantitySplit&) = default;
};

// Cases only when boxInEa > 0 and q >= boxInEa, then inner packs likewise, the rest pieces;
// all divisions truncate.
QuantitySplit SplitQuantity(qint64 q, qint64 boxInEa, qint64 ballInEa);
// cases * boxInEa + packs * ballInEa + pieces; nullopt beyond 64 bits.
std::optional<qint64> QuantityPieces(const QuantitySplit& s, qint64 boxInEa, qint64 ballInEa);

// Typing pieces p into a line carries whole cases and inner packs into their columns.
// nullopt when a column would leave 64 bits.
std::optional<QuantitySplit> CarryPieces(QuantitySplit line, qint64 p, qint64 boxInEa, qint64 ballInEa);
// Typing inner packs b into a line carries whole cases; the packs column keeps the rest
// and loose pieces left over (a case size not a multiple of the pack size) go to pieces.
std::optional<QuantitySplit> CarryPacks(QuantitySplit line, qint64 b, qint64 boxInEa, qint64 ballInEa);

} // namespace velmora
