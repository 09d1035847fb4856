#pragma once
// The lines of the order being composed in the order entry window and the rules that
// add, merge and change them. The window shows these lines in its grid and forwards
// what the user does; nothing here knows a widget.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace velmora {

struct SaleLine
{
    qint64 goodsSrl = 0;
    QString goodsName, standardSize;
    qint64 price = 0;
    qint64 cases = 0, packs = 0, pieces = 0;
    qint64 ballInEa = 0, boxInEa = 0;
    QString eaBarcode, unit, deliveryUnit;
    qint64 deliveryEa = 1;
    qint64 standardPrice = 0;
    bool loaded = false; // read from the stored order, not added in the window
};

// Typed prices and quantities stop at nine digits. A line holds at most as many pieces
// as one typed number (carries and merges must not pile it past that), and a line's
// amount and the order's total stay below a trillion won: far beyond any real order, and
// far enough inside 64 bits that receivables and reports summing them cannot overflow.
constexpr qint64 MaxEntryValue = 999'999'999;
constexpr qint64 MaxLinePieces = 999'999'999;
constexpr qint64 MaxOrderAmount = 999'999'999'999;

// cases × box + packs × ball + pieces, and that times the price; nullopt beyond 64 bits.
std::optional<qint64> LineQuantity(const SaleLine& line);
std::optional<qint64> LineAmount(const SaleLine& line);
std::optional<qint64> OrderTotal(const QList<SaleLine>& lines);

// Which of an order's limits its lines break first, and on which line.
enum class OrderLimit { None, LineQuantity, LineAmount, OrderTotal };
struct LimitBreach
{
    OrderLimit limit = OrderLimit::None;
    qsizetype line = -1; // for the line limits
};
LimitBreach CheckOrderLimits(const QList<SaleLine>& lines);
// The message that names the figure that is too big.
QString OrderLimitText(const LimitBreach& breach, const QList<SaleLine>& lines);

// A goods item as the goods list offers it, with its price for the window's partner.
struct GoodsPick
{
    qint64 goodsSrl = 0;
    QString goodsName, standardSize;
    qint64 price = 0;
    qint64 ballInEa = 0, boxInEa = 0;
    QString eaBarcode, unit, deliveryUnit;
    qint64 deliveryEa = 1;
};
// From a row of the goods list (GoodsCol layout).
GoodsPick GoodsPickOf(const QStringList& goodsRow);

// A grid row (SaleCol layout) of a line.
QStringList SaleRowCells(const SaleLine& line);

enum class LineField { Price, Cases, Packs, Pieces };

// What became of a typed price or quantity; every outcome but Done changes nothing.
enum class EntryOutcome {
    Done,
    TooLarge,   // a typed number beyond MaxEntryValue
    LineLimit,  // the line or the order would pass its limit (OrderLines::lastBreach)
    NotANumber, // letters or a fraction: never read as 0
    Negative    // returns are entered as returns, not as negative lines
};

// A typed price or quantity: empty reads 0; thousands commas are allowed.
struct EntryNumber
{
    EntryOutcome outcome = EntryOutcome::Done;
    qint64 value = 0;
};
EntryNumber ReadEntryNumber(const QString& text);

class OrderLines
{
public:
    const QList<SaleLine>& lines() const { return m_lines; }
    qsizetype size() const { return m_lines.size(); }
    bool isEmpty() const { return m_lines.isEmpty(); }
    const SaleLine& at(qsizetype i) const { return m_lines.at(i); }
    void setLines(QList<SaleLine> lines) { m_lines = std::move(lines); }
    void clear() { m_lines.clear(); }
    qsizetype indexOf(qint64 goodsSrl) const;

    // Several goods at once: each one not yet on the order is appended with zero
    // quantities, ready for typing; one already on it is left as it is. Returns the
    // indexes of the appended lines.
    QList<qsizetype> addGoods(const QList<GoodsPick>& goods);

    struct ItemResult
    {
        EntryOutcome outcome = EntryOutcome::Done;
        qsizetype index = -1;
        bool appended = false;
        LineField field = LineField::Price; // the refused one when not Done
    };
    // One item with typed price and quantities (the item panel). On the order already:
    // the price is replaced and each quantity is added to its own column, without
    // carrying. Otherwise a line is appended; its price before change is the list price.
    ItemResult addItem(const GoodsPick& goods, const QString& price, const QString& cases,
                       const QString& packs, const QString& pieces);

    // Typing into a price or quantity cell. Pieces carry into whole cases, then inner
    // packs; inner packs carry into whole cases; cases and price stay as typed.
    EntryOutcome edit(qsizetype index, LineField field, const QString& text);

    void remove(qsizetype index);
    std::optional<qint64> total() const { return OrderTotal(m_lines); }
    // What the last refused change would have broken, and the message naming it.
    const LimitBreach& lastBreach() const { return m_breach; }
    QString lastBreachText() const { return OrderLimitText(m_breach, m_refused); }

private:
    // Takes the changed lines only while every line and the total stay within the limits.
    EntryOutcome commit(QList<SaleLine> changed);

    QList<SaleLine> m_lines;
    LimitBreach m_breach;
    QList<SaleLine> m_refused; // the lines as the refused change would have left them
};

} // namespace velmora
