/*
 * Holds the lines of an order being entered and decides which changes to them are accepted. Typed
 * text is first turned into a bounded number, then addItem() and edit() apply it to a copy of the
 * lines, and commit() puts the copy in place only if quantities, amounts and the total stay within
 * the limits. After a refusal m_lines is as before, while m_breach and m_refused tell what went
 * wrong and in which lines. Conversions from a goods row to a line, and from a line to a grid row,
 * complete the path.
 */
#include "orders/order_lines.h"

#include "core/checked_math.h"
#include "core/text.h"
#include "orders/order_entry.h"
#include "orders/quantity.h"

namespace velmora {

namespace {

// Stored and listed numbers come from BIGINT columns; anything unreadable counts 0.
qint64 storedNumber(const QString& text)
{
    bool ok = false;
    const qint64 v = IntTextOr(text.trimmed(), QStringLiteral("0")).toLongLong(&ok);
    return ok ? v : 0;
}

} // namespace

EntryNumber ReadEntryNumber(const QString& text)
{
    const TypedNumber n = ReadTypedNumber(text);
    switch (n.kind) {
    case TypedNumber::Kind::Empty:
        return {};
    case TypedNumber::Kind::NotANumber:
        return {EntryOutcome::NotANumber};
    case TypedNumber::Kind::TooLarge:
        return {EntryOutcome::TooLarge};
    case TypedNumber::Kind::Number:
        break;
    }
    // Only 0 to MaxEntryValue is accepted. A negative number is reported as Negative down to
    // -MaxEntryValue and as TooLarge below that, so an absurd entry gets the same answer whatever
    // its sign.
    if (n.value < 0)
        return {n.value < -MaxEntryValue ? EntryOutcome::TooLarge : EntryOutcome::Negative};
    if (n.value > MaxEntryValue)
        return {EntryOutcome::TooLarge};
    return {EntryOutcome::Done, n.value};
}

std::optional<qint64> LineQuantity(const SaleLine& line)
{
    return QuantityPieces({line.cases, line.packs, line.pieces}, line.boxInEa, line.ballInEa);
}

std::optional<qint64> LineAmount(const SaleLine& line)
{
    const auto q = LineQuantity(line);
    // Empty when the quantity could not be worked out or when its product with the price
    // overflows.
    return q ? mulChecked(*q, line.price) : std::nullopt;
}

std::optional<qint64> OrderTotal(const QList<SaleLine>& lines)
{
    qint64 total = 0;
    for (const SaleLine& line : lines) {
        const auto amount = LineAmount(line);
        // One amount that cannot be computed, or a sum that overflows, leaves the whole total
        // empty; no partial sum is returned. An order without lines totals 0.
        const auto sum = amount ? addChecked(total, *amount) : std::nullopt;
        if (!sum)
            return std::nullopt;
        total = *sum;
    }
    return total;
}

// Reports the first breach only, testing each line's quantity, then its amount, then the total so
// far. A total has no single culprit, so its line is -1. Since the total is tested after each
// line, amounts of 0.6, 0.6 and -0.5 times the limit are refused at the second line.
LimitBreach CheckOrderLimits(const QList<SaleLine>& lines)
{
    qint64 total = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto pieces = LineQuantity(lines.at(i));
        if (!pieces || *pieces > MaxLinePieces || *pieces < -MaxLinePieces)
            return {OrderLimit::LineQuantity, i};
        const auto amount = LineAmount(lines.at(i));
        if (!amount || *amount > MaxOrderAmount || *amount < -MaxOrderAmount)
            return {OrderLimit::LineAmount, i};
        total += *amount; // both within a trillion: no overflow for any count of lines that fits memory
        if (total > MaxOrderAmount || total < -MaxOrderAmount)
            return {OrderLimit::OrderTotal, -1};
    }
    return {};
}

QString OrderLimitText(const LimitBreach& breach, const QList<SaleLine>& lines)
{
    // The name stays empty for line -1 and for an index outside the list, so the list passed must
    // be the one the breach was found in.
    const QString name = breach.line >= 0 && breach.line < lines.size()
                             ? u'[' + lines.at(breach.line).goodsName.trimmed() + u']'
                             : QString();
    switch (breach.limit) {
    case OrderLimit::None:
        return {};
    case OrderLimit::LineQuantity:
        // arg() binds to the literal alone, before the name is joined on; a goods name that
        // contains "%1" is therefore left as it is.
        return name + QStringLiteral(" 수량이 너무 큽니다.\r한 품목의 수량은 낱개로 %1개까지입니다.")
                          .arg(FormatThousands(MaxLinePieces));
    case OrderLimit::LineAmount:
        return name + QStringLiteral(" 금액(단가×수량)이 너무 큽니다.\r한 품목의 금액은 %1원까지입니다.")
                          .arg(FormatThousands(MaxOrderAmount));
    case OrderLimit::OrderTotal:
        return QStringLiteral("주문 합계금액이 너무 큽니다.\r한 주문의 합계금액은 %1원까지입니다.")
            .arg(FormatThousands(MaxOrderAmount));
    }
    return {};
}

GoodsPick GoodsPickOf(const QStringList& row)
{
    // A row shorter than GoodsCol::Count reads as empty cells, and numbers from such cells become
    // 0.
    auto text = [&](int col) { return col < row.size() ? row.at(col).trimmed() : QString(); };
    GoodsPick g;
    g.goodsSrl = storedNumber(text(GoodsCol::GoodsSrl));
    g.goodsName = text(GoodsCol::GoodsName);
    g.standardSize = text(GoodsCol::StandardSize);
    g.price = storedNumber(text(GoodsCol::Price));
    g.ballInEa = storedNumber(text(GoodsCol::BallInEa));
    g.boxInEa = storedNumber(text(GoodsCol::BoxInEa));
    g.eaBarcode = text(GoodsCol::EaBarcode);
    g.unit = text(GoodsCol::Unit);
    g.deliveryUnit = text(GoodsCol::DeliveryUnit);
    g.deliveryEa = text(GoodsCol::DeliveryEa).isEmpty() ? 1 : storedNumber(text(GoodsCol::DeliveryEa));
    return g;
}

QStringList SaleRowCells(const SaleLine& line)
{
    // Cells are set by column, not by position. EntryNo is not filled here and stays empty.
    QStringList r(SaleCol::Count);
    r[SaleCol::GoodsSrl] = QString::number(line.goodsSrl);
    r[SaleCol::GoodsName] = line.goodsName;
    r[SaleCol::StandardSize] = line.standardSize;
    r[SaleCol::Price] = QString::number(line.price);
    r[SaleCol::Cases] = QString::number(line.cases);
    r[SaleCol::Packs] = QString::number(line.packs);
    r[SaleCol::Pieces] = QString::number(line.pieces);
    r[SaleCol::BallInEa] = QString::number(line.ballInEa);
    r[SaleCol::BoxInEa] = QString::number(line.boxInEa);
    r[SaleCol::EaBarcode] = line.eaBarcode;
    r[SaleCol::Unit] = line.unit;
    r[SaleCol::Loaded] = line.loaded ? QStringLiteral("1") : QStringLiteral("0");
    r[SaleCol::DeliveryUnit] = line.deliveryUnit;
    r[SaleCol::DeliveryEa] = QString::number(line.deliveryEa);
    r[SaleCol::StandardPrice] = QString::number(line.standardPrice);
    return r;
}

qsizetype OrderLines::indexOf(qint64 goodsSrl) const
{
    // Gives the first match, should an order hold the same goods more than once.
    for (qsizetype i = 0; i < m_lines.size(); ++i)
        if (m_lines.at(i).goodsSrl == goodsSrl)
            return i;
    return -1;
}

namespace {

SaleLine lineOf(const GoodsPick& g)
{
    SaleLine l;
    l.goodsSrl = g.goodsSrl;
    l.goodsName = g.goodsName;
    l.standardSize = g.standardSize;
    l.price = g.price;
    l.ballInEa = g.ballInEa;
    l.boxInEa = g.boxInEa;
    l.eaBarcode = g.eaBarcode;
    l.unit = g.unit;
    l.deliveryUnit = g.deliveryUnit;
    l.deliveryEa = g.deliveryEa;
    // Keeps the listed price. addItem() and edit() overwrite only l.price, so both the listed and
    // the entered price remain known.
    l.standardPrice = g.price;
    return l;
}

} // namespace

QList<qsizetype> OrderLines::addGoods(const QList<GoodsPick>& goods)
{
    // Zero quantities add nothing to the total, so these appends always fit.
    QList<qsizetype> added;
    for (const GoodsPick& g : goods) {
        // Number 0 also stands for an unreadable goods cell. As the search includes lines appended
        // a moment ago, goods 7 picked twice for an empty order give one line, and {0} is
        // returned.
        if (g.goodsSrl == 0 || indexOf(g.goodsSrl) >= 0)
            continue;
        m_lines.append(lineOf(g));
        added.append(m_lines.size() - 1);
    }
    return added;
}

OrderLines::ItemResult OrderLines::addItem(const GoodsPick& goods, const QString& price, const QString& cases,
                                           const QString& packs, const QString& pieces)
{
    // The order matters twice: the first bad field in it is the one reported, and the values are
    // taken out by position below.
    const QList<std::pair<LineField, EntryNumber>> typed{{LineField::Price, ReadEntryNumber(price)},
                                                         {LineField::Cases, ReadEntryNumber(cases)},
                                                         {LineField::Packs, ReadEntryNumber(packs)},
                                                         {LineField::Pieces, ReadEntryNumber(pieces)}};
    for (const auto& [field, n] : typed)
        if (n.outcome != EntryOutcome::Done)
            return {n.outcome, -1, false, field};
    const qint64 p = typed[0].second.value, c = typed[1].second.value, b = typed[2].second.value,
                 e = typed[3].second.value;
    // All work is done on this copy, so a refusal part way leaves the order untouched.
    QList<SaleLine> changed = m_lines;
    const qsizetype existing = indexOf(goods.goodsSrl);
    ItemResult result{EntryOutcome::Done, existing, existing < 0};
    if (existing >= 0) {
        SaleLine& l = changed[existing];
        // Goods already on the order are added to, while the price is replaced. 2 cases and 1 pack
        // plus 1 case and 3 packs make 3 cases and 4 packs; each count is summed by itself,
        // without the carrying that edit() does.
        const auto sc = addChecked(l.cases, c), sb = addChecked(l.packs, b), se = addChecked(l.pieces, e);
        if (!sc || !sb || !se) {
            m_breach = {OrderLimit::LineQuantity, existing};
            m_refused = changed;
            return {EntryOutcome::LineLimit, existing, false, LineField::Pieces};
        }
        l.price = p;
        l.cases = *sc;
        l.packs = *sb;
        l.pieces = *se;
    } else {
        SaleLine l = lineOf(goods);
        l.price = p;
        l.cases = c;
        l.packs = b;
        l.pieces = e;
        changed.append(l);
        result.index = changed.size() - 1;
    }
    // For new goods the index fits m_lines only when the outcome is Done; after a refusal it
    // points into m_refused.
    result.outcome = commit(std::move(changed));
    return result;
}

EntryOutcome OrderLines::edit(qsizetype index, LineField field, const QString& text)
{
    // A row that does not exist is no error: nothing changes and the answer is Done, even if the
    // text is no number.
    if (index < 0 || index >= m_lines.size())
        return EntryOutcome::Done;
    const EntryNumber n = ReadEntryNumber(text);
    if (n.outcome != EntryOutcome::Done)
        return n.outcome;
    const std::optional<qint64> typed = n.value;
    QList<SaleLine> changed = m_lines;
    SaleLine& l = changed[index];
    const QuantitySplit now{l.cases, l.packs, l.pieces};
    // Starts as the present split, so that price and case entries, which carry nothing, get past
    // the test for a failed carry.
    std::optional<QuantitySplit> carried = now;
    switch (field) {
    case LineField::Price:
        l.price = *typed;
        break;
    case LineField::Cases:
        l.cases = *typed;
        break;
    case LineField::Packs:
        carried = CarryPacks(now, *typed, l.boxInEa, l.ballInEa);
        break;
    case LineField::Pieces:
        carried = CarryPieces(now, *typed, l.boxInEa, l.ballInEa);
        break;
    }
    if (!carried) {
        m_breach = {OrderLimit::LineQuantity, index};
        m_refused = changed;
        return EntryOutcome::LineLimit;
    }
    // For a price or case entry carried still holds the old counts; copying it back would undo the
    // number of cases just typed.
    if (field == LineField::Packs || field == LineField::Pieces) {
        l.cases = carried->cases;
        l.packs = carried->packs;
        l.pieces = carried->pieces;
    }
    return commit(std::move(changed));
}

void OrderLines::remove(qsizetype index)
{
    if (index >= 0 && index < m_lines.size())
        m_lines.removeAt(index);
}

EntryOutcome OrderLines::commit(QList<SaleLine> changed)
{
    // The refused list is kept because the breach's index refers to it: a refused new line has no
    // place in m_lines, and its name could not be found there. Success clears neither m_breach nor
    // m_refused, so they describe the last call only after LineLimit.
    if (const LimitBreach breach = CheckOrderLimits(changed); breach.limit != OrderLimit::None) {
        m_breach = breach;
        m_refused = std::move(changed);
        return EntryOutcome::LineLimit;
    }
    m_lines = std::move(changed);
    return EntryOutcome::Done;
}

} // namespace velmora
