#include "orders/quantity.h"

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

qint64 QuantityPieces(const QuantitySplit& s, qint64 boxInEa, qint64 ballInEa)
{
    return s.cases * boxInEa + s.packs * ballInEa + s.pieces;
}

QuantitySplit CarryPieces(QuantitySplit line, qint64 p, qint64 boxInEa, qint64 ballInEa)
{
    if (boxInEa > 0) {
        const qint64 c = p / boxInEa;
        line.cases += c;
        p -= c * boxInEa;
    }
    if (ballInEa > 0) {
        const qint64 b = p / ballInEa;
        line.packs += b;
        p -= b * ballInEa;
    }
    line.pieces = p;
    return line;
}

QuantitySplit CarryPacks(QuantitySplit line, qint64 b, qint64 boxInEa, qint64 ballInEa)
{
    if (ballInEa <= 0) { // the cell takes no typing then; keep the value as it is
        line.packs = b;
        return line;
    }
    qint64 p = b * ballInEa;
    if (boxInEa > 0) {
        const qint64 c = p / boxInEa;
        line.cases += c;
        p -= c * boxInEa;
    }
    line.packs = p / ballInEa;
    // A case size that is not a multiple of the pack size leaves loose pieces; keep them.
    line.pieces += p - line.packs * ballInEa;
    return line;
}

} // namespace velmora
