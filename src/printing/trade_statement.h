#pragma once
// The 거래명세서 (transaction statement) handed to a partner with a delivery: both
// parties' business details, the lines with the value-added tax split out of the prices
// the partner pays, and the receivable before and after. One A4 sheet carries two
// copies, the recipient's above and the supplier's below; a long order runs on over
// further sheets with the totals on the last.

#include <QString>
#include <optional>
#include <vector>

class QPagedPaintDevice;

namespace velmora {

class Database;

struct StatementParty
{
    QString bizNo; // ten digits, or as stored
    QString company, ceo, address, uptae, jongmok, tel;
};

struct StatementLine
{
    QString goodsName, size;
    qint64 quantity = 0, unitPrice = 0; // quantity negative on a return
    qint64 supply = 0, tax = 0;         // 공급가액, 세액; negative on a return
    bool taxable = true;
};

struct TradeStatement
{
    QString regdate; // the order
    qint64 saleNo = 0;
    QString date; // YYYYMMDD: the delivery, or the day printed for an open order
    bool isReturn = false;
    bool delivered = false; // false: an open order, printed as it stands
    StatementParty supplier, recipient;
    std::vector<StatementLine> lines;
    qint64 supplyTotal = 0, taxTotal = 0, total = 0;
    qint64 before = 0, after = 0; // 전잔액, 현잔액
};

struct VatSplit
{
    qint64 supply = 0, tax = 0;
};
// A taxable amount holds its tax: supply = amount × 10 ÷ 11 rounded down to the won,
// tax the rest. Exempt: all supply. A negative amount splits as its magnitude does.
VatSplit SplitVat(qint64 amount, bool taxable);

// An order's discount by tax class. The discounts given on exempt lines stay exempt (never
// more than the discount itself), the rest is taxable; an order of one class keeps all of
// it in that class. Orders stored before lines kept their discounts count it taxable.
struct DiscountSplit
{
    qint64 taxable = 0, exempt = 0;
};
DiscountSplit SplitDiscount(qint64 discount, qint64 exemptLineDiscounts, bool anyTaxable, bool anyExempt);

// The delivered order (sale_master), else the open one (sale_master_tmp); none when
// neither exists. Throws DbError, or NumberRangeError for an amount beyond 64 bits.
std::optional<TradeStatement> ReadTradeStatement(Database& db, const QString& regdate, qint64 saleNo);

// Lines one copy holds, and the sheets a statement takes (at least one).
constexpr int StatementLinesPerCopy = 12;
int StatementSheets(const TradeStatement& s);

// Draws every sheet on the device (a QPrinter or a QPdfWriter), A4 portrait; false when
// painting cannot begin.
bool RenderTradeStatement(const TradeStatement& s, QPagedPaintDevice& device);

} // namespace velmora
