/*
 * Builds the trade statement of one order from the database and draws it on A4 pages.
 * ReadTradeStatement finds the order among the delivered or the open ones, adds shop, partner,
 * lines and discount, and works out the balance before and after. Its lines pass through addLine,
 * which splits off the tax and keeps the totals in step. RenderTradeStatement then draws from the
 * finished struct without touching the database, so it can run repeatedly on any paged device.
 * Positions are in millimetres, which Sheet turns into device units.
 */
#include "printing/trade_statement.h"

#include "core/business_number.h"
#include "core/checked_math.h"
#include "core/database.h"
#include "core/text.h"

#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

// Orders whose sale_price the devices lowered by line discounts.
constexpr qint64 kPdaOrder = 3;
constexpr qint64 kAppOrder = 4;

// The row with the lowest shop_srl wins. With no row the fields stay empty and the statement is
// still made.
StatementParty readShop(Database& db)
{
    StatementParty s;
    QSqlQuery q =
        db.select(QStringLiteral(R"(SELECT shop_bizno, shop_name, shop_ceo, shop_address, shop_uptae,
                                                     shop_jongmok, shop_tel
                                              FROM "Tshop_setup" ORDER BY shop_srl)"));
    if (q.next())
        s = {BusinessNumberDigits(TrimmedText(q, 0)),
             TrimmedText(q, 1),
             TrimmedText(q, 2),
             TrimmedText(q, 3),
             TrimmedText(q, 4),
             TrimmedText(q, 5),
             TrimmedText(q, 6)};
    return s;
}

// Gives the partner together with the balance in total_tab, which ReadTradeStatement uses for the
// receivable; nullopt when the member row is gone.
std::optional<std::pair<StatementParty, qint64>> readPartner(Database& db, qint64 memberSrl)
{
    QSqlQuery q =
        db.select(QStringLiteral(R"(SELECT user_income, user_company, user_name, user_sido, user_gugun,
                                                     user_dong, user_ri, user_bunji, user_apt, user_tel, total_tab
                                              FROM "member" WHERE member_srl = :vmembersrl)"),
                  {{"vmembersrl", memberSrl}});
    if (!q.next())
        return std::nullopt;
    QStringList address;
    // Columns 3 to 8 are the parts of the address. simplified() below closes the gaps that empty
    // parts leave: "A", "", "B" becomes "A B".
    for (int i = 3; i <= 8; ++i)
        address << TrimmedText(q, i);
    StatementParty p{BusinessNumberDigits(TrimmedText(q, 0)),
                     TrimmedText(q, 1),
                     TrimmedText(q, 2),
                     address.join(u' ').simplified(),
                     {},
                     {},
                     TrimmedText(q, 9)};
    return std::pair{p, q.value(10).toLongLong()};
}

// The totals change only here, together with the line, so they equal the sum of the lines, and
// supplyTotal plus taxTotal equals total. An overflow throws, which abandons the whole statement.
void addLine(TradeStatement& s, StatementLine line, qint64 amount)
{
    const VatSplit v = SplitVat(amount, line.taxable);
    line.supply = v.supply;
    line.tax = v.tax;
    s.supplyTotal = addOrThrow(s.supplyTotal, v.supply);
    s.taxTotal = addOrThrow(s.taxTotal, v.tax);
    s.total = addOrThrow(s.total, amount);
    s.lines.push_back(std::move(line));
}

} // namespace

// The amount includes its tax: 11,000 gives 10,000 supply and 1,000 tax. An exempt amount is
// supply as a whole.
VatSplit SplitVat(qint64 amount, bool taxable)
{
    if (!taxable)
        return {amount, 0};
    // Splitting the magnitude and putting the sign back makes a return mirror its sale. For 1,000:
    // 90 elevens give 900, the rest of 10 gives 100 / 11 = 9, so supply is 909 and tax 91; for
    // -1,000 it is -909 and -91.
    const qint64 magnitude = amount < 0 ? -amount : amount;
    // × 10 ÷ 11 without leaving 64 bits: split the magnitude into elevens and a rest.
    const qint64 supply = magnitude / 11 * 10 + magnitude % 11 * 10 / 11;
    // Tax is the remainder and not a division of its own, so the two parts add up to the amount
    // whatever the rounding.
    const qint64 tax = magnitude - supply;
    return amount < 0 ? VatSplit{-supply, -tax} : VatSplit{supply, tax};
}

// Divides an order's discount into a taxable and an exempt share that together equal it. If only
// one class was printed, it gets the whole. Otherwise the exempt share is the sum of the exempt
// lines' discounts, capped at the discount: 5,000 with 2,000 on exempt lines gives 3,000 and
// 2,000, but with 7,000 on them gives 0 and 5,000.
DiscountSplit SplitDiscount(qint64 discount, qint64 exemptLineDiscounts, bool anyTaxable, bool anyExempt)
{
    if (!anyTaxable)
        return {0, discount};
    if (!anyExempt)
        return {discount, 0};
    // std::clamp needs its upper bound not below the lower one; the inner max ensures that for a
    // negative discount.
    const qint64 exempt = std::clamp(exemptLineDiscounts, qint64(0), std::max(discount, qint64(0)));
    return {discount - exempt, exempt};
}

// A row in sale_master makes the order a delivered one; only without it is sale_master_tmp tried,
// and with neither the result is nullopt. Numbers out of range throw.
std::optional<TradeStatement> ReadTradeStatement(Database& db, const QString& regdate, qint64 saleNo)
{
    db.EnsureConnected();
    const Params key{{"vregdate", regdate}, {"vsaleno", saleNo}};
    TradeStatement s;
    s.regdate = regdate;
    s.saleNo = saleNo;
    qint64 memberSrl = 0, discount = 0;
    // An open PDA or app order holds its line discounts only as a lower sale_price; they are
    // worked out as its confirmation does, so the open statement shows what the delivered one will.
    std::optional<qint64> openSalePrice;
    {
        QSqlQuery m = db.select(QStringLiteral(R"(SELECT member_srl, sale_type, delivery_date, discount_price
                                                  FROM "sale_master"
                                                  WHERE regdate = :vregdate AND sale_no = :vsaleno)"),
                                key);
        if (m.next()) {
            s.delivered = true;
            memberSrl = m.value(0).toLongLong();
            // In both tables a sale_type of 1 marks a return, which later turns the sign of the
            // printed amounts.
            s.isReturn = m.value(1).toLongLong() == 1;
            s.date = TrimmedText(m, 2);
            discount = m.value(3).toLongLong();
        } else {
            QSqlQuery o = db.select(QStringLiteral(R"(SELECT member_srl, sale_type, order_type, sale_price
                                                      FROM "sale_master_tmp"
                                                      WHERE regdate = :vregdate AND sale_no = :vsaleno)"),
                                    key);
            if (!o.next())
                return std::nullopt;
            memberSrl = o.value(0).toLongLong();
            s.isReturn = o.value(1).toLongLong() == 1;
            // For other order types openSalePrice stays unset and the discount stays 0.
            if (const qint64 type = o.value(2).toLongLong(); type == kPdaOrder || type == kAppOrder)
                openSalePrice = o.value(3).toLongLong();
            s.date = db.ServerDateTime().date;
        }
    }
    s.supplier = readShop(db);
    qint64 stored = 0;
    // If the member is gone, the recipient box stays blank and the balance counts from 0.
    if (auto p = readPartner(db, memberSrl)) {
        s.recipient = p->first;
        stored = p->second;
    }

    // A delivered line counts what left the shelf; an open one what was picked, else ordered.
    const QString lines =
        s.delivered
            ? QStringLiteral(R"(SELECT d.goods_name, d.standard_size, d.delivery_quantity, d.delivery_price,
                                       COALESCE(g.vat_type, 'Y'), d.order_quantity, d.discount_price
                                FROM "sale_detail" d LEFT JOIN "goods" g ON g.goods_srl = d.goods_srl
                                WHERE d.regdate = :vregdate AND d.sale_no = :vsaleno
                                ORDER BY d.detail_no, d.goods_name)")
            : QStringLiteral(R"(SELECT d.goods_name, d.standard_size,
                                       CASE WHEN d.delivery_state = 2 THEN d.delivery_quantity
                                            ELSE d.order_quantity END,
                                       d.order_price, COALESCE(g.vat_type, 'Y'), d.order_quantity, d.discount_price
                                FROM "sale_detail_tmp" d LEFT JOIN "goods" g ON g.goods_srl = d.goods_srl
                                WHERE d.regdate = :vregdate AND d.sale_no = :vsaleno
                                ORDER BY d.detail_no, d.goods_name)");
    const qint64 sign = s.isReturn ? -1 : 1;
    bool anyTaxable = false, anyExempt = false;
    qint64 ordered = 0, printed = 0, exemptLineDiscounts = 0;
    // Both queries give their columns in the same order, so one loop reads either; a change to one
    // needs the same change in the other. The LEFT JOIN keeps lines whose goods row is gone, and
    // these count as taxable.
    QSqlQuery q = db.select(lines, key);
    while (q.next()) {
        const qint64 quantity = q.value(2).toLongLong();
        // Only "N" makes a line exempt; an empty or unknown value is taxed.
        const bool taxable = TrimmedText(q, 4) != u"N";
        if (!taxable)
            exemptLineDiscounts = addOrThrow(exemptLineDiscounts, q.value(6).toLongLong());
        const qint64 price = q.value(3).toLongLong();
        // Summed before the skip below, because sale_price is compared with the whole order,
        // including lines of which nothing was picked.
        ordered = addOrThrow(ordered, mulOrThrow(q.value(5).toLongLong(), price));
        // A line with nothing delivered is not printed and must not set the tax class flags, or a
        // discount could go to a class the statement does not show.
        if (quantity == 0)
            continue;
        StatementLine line;
        line.goodsName = TrimmedText(q, 0);
        line.size = TrimmedText(q, 1);
        line.unitPrice = price;
        // The sign goes on the quantity only, so a return shows negative quantities and amounts
        // beside a positive unit price.
        line.quantity = sign * quantity;
        line.taxable = taxable;
        anyTaxable = anyTaxable || taxable;
        anyExempt = anyExempt || !taxable;
        const auto amount = mulChecked(line.quantity, line.unitPrice);
        if (!amount)
            throw NumberRangeError("statement line out of range");
        // Kept without the return sign, since the discount it caps is a positive amount for
        // returns too.
        printed = addOrThrow(printed, mulOrThrow(quantity, price));
        addLine(s, std::move(line), *amount);
    }
    // With 50,000 ordered and a sale price of 47,000 the discount is 3,000; if only 2,000 worth is
    // printed, it is cut to 2,000, so it cannot exceed the goods on the statement.
    if (openSalePrice)
        discount = std::clamp(addOrThrow(ordered, -*openSalePrice), qint64(0), std::max(printed, qint64(0)));
    // An order discount (PDA orders) is what the receivable was spared: a line of its own
    // for each tax class it was given on.
    const DiscountSplit split = SplitDiscount(discount, exemptLineDiscounts, anyTaxable, anyExempt);
    for (const auto& [amount, taxable] : {std::pair{split.taxable, true}, std::pair{split.exempt, false}}) {
        if (amount <= 0)
            continue;
        StatementLine line;
        line.goodsName = QStringLiteral("할인");
        line.taxable = taxable;
        // The discount runs against the goods: 3,000 becomes -3,000 on a sale and +3,000 on a
        // return, whose lines are negative.
        addLine(s, std::move(line), -sign * amount);
    }

    // The receivable around this delivery is the one its settlement row recorded.
    QSqlQuery b = db.select(QStringLiteral(R"(SELECT total_tab, end_total_tab FROM "sale_settlement"
                                              WHERE regdate = :vregdate AND sale_no = :vsaleno
                                                AND datatype IN (0, 1)
                                              ORDER BY settlement_srl DESC)"),
                            key);
    // The newest settlement row comes first. Without one, the stored balance is taken to include
    // this delivery: 120,000 with a total of 30,000 gives 90,000 before. For an open order it does
    // not yet include it, so 120,000 is before and 150,000 after. A return's negative total lowers
    // the balance by the same sums.
    if (s.delivered && b.next()) {
        s.before = b.value(0).toLongLong();
        s.after = b.value(1).toLongLong();
    } else if (s.delivered) {
        s.after = stored;
        s.before = addOrThrow(stored, -s.total);
    } else {
        s.before = stored;
        s.after = addOrThrow(stored, s.total);
    }
    return s;
}

int StatementSheets(const TradeStatement& s)
{
    const int n = int(s.lines.size());
    // Rounds up, so one line more than StatementLinesPerCopy starts a second sheet; a statement
    // without lines still gets one.
    return std::max(1, (n + StatementLinesPerCopy - 1) / StatementLinesPerCopy);
}

// ---------------------------------------------------------------- drawing

namespace {

const QStringList kFamilies{QStringLiteral("NanumBarunGothic"), QStringLiteral("NanumGothic"),
                            QStringLiteral("Gulim"), QStringLiteral("굴림")};

// Lets the drawing code below think in millimetres; k is the number of device units per
// millimetre. It only refers to the painter, which must be active and outlive it.
class Sheet
{
public:
    Sheet(QPainter& p, qreal k) : m_p(p), m_k(k) {}

    QRectF px(const QRectF& mm) const
    {
        return {mm.x() * m_k, mm.y() * m_k, mm.width() * m_k, mm.height() * m_k};
    }

    void setFont(qreal points, bool bold = false)
    {
        QFont f;
        f.setFamilies(kFamilies);
        // Point sizes are scaled by the painter's device itself, so m_k must not be applied to
        // them.
        f.setPointSizeF(points);
        f.setBold(bold);
        m_p.setFont(f);
    }
    void setLine(const QColor& c, qreal widthMm)
    {
        QPen pen(c);
        pen.setWidthF(widthMm * m_k);
        m_p.setPen(pen);
    }
    void box(const QRectF& mm) { m_p.drawRect(px(mm)); }
    void fill(const QRectF& mm, const QColor& c) { m_p.fillRect(px(mm), c); }
    void line(qreal x1, qreal y1, qreal x2, qreal y2)
    {
        m_p.drawLine(QPointF(x1 * m_k, y1 * m_k), QPointF(x2 * m_k, y2 * m_k));
    }
    // Text in a cell with 1 mm of padding; wide text shrinks to fit rather than lose digits.
    void text(const QRectF& mm, const QString& t, Qt::Alignment align, const QColor& c = Qt::black)
    {
        const QRectF r = px(mm.adjusted(1, 0, -1, 0));
        const QFont before = m_p.font();
        const QPen pen = m_p.pen();
        const qreal wide = m_p.fontMetrics().horizontalAdvance(t);
        // Text twice as wide as its cell is set at half size; the factor stops at 0.45 to keep it
        // readable.
        if (wide > r.width() && r.width() > 0) {
            QFont smaller = before;
            smaller.setPointSizeF(before.pointSizeF() * std::max(0.45, r.width() / wide));
            m_p.setFont(smaller);
        }
        m_p.setPen(c);
        m_p.drawText(r, int(align | Qt::AlignVCenter | Qt::TextSingleLine), t);
        // Font and pen are put back so that a shrunken cell or its colour does not carry over to
        // what is drawn next.
        m_p.setFont(before);
        m_p.setPen(pen);
    }

private:
    QPainter& m_p;
    qreal m_k;
};

QString money(qint64 v)
{
    return FormatThousands(v);
}

QString dateText(const QString& yyyymmdd)
{
    const QString d = yyyymmdd.trimmed();
    // Only an eight-character text is cut into year, month and day; other lengths come back
    // trimmed but otherwise as they are.
    if (d.size() != 8)
        return d;
    return d.left(4) + QStringLiteral("년 ") + d.mid(4, 2) + QStringLiteral("월 ") + d.mid(6, 2) +
           QStringLiteral("일");
}

// One party box: a label strip down the left, then five rows of labelled fields.
void drawParty(Sheet& s, const QRectF& area, const QString& role, const StatementParty& party,
               bool withBusiness, const QColor& ink, const QColor& tint)
{
    const qreal strip = 7, labelW = 15, rowH = area.height() / 5;
    const qreal x0 = area.left(), x1 = x0 + strip, right = area.right();
    const qreal half = x1 + (right - x1) / 2;
    s.fill(QRectF(x0, area.top(), strip, area.height()), tint);
    s.setLine(ink, 0.35);
    s.box(area);
    s.setLine(ink, 0.2);
    s.line(x1, area.top(), x1, area.bottom());
    s.setFont(9, true);
    // The role's letters one under another, as the printed forms have it.
    const qreal step = area.height() / (role.size() + 1);
    // Dividing by one more than the number of letters leaves half a step free at both ends: three
    // letters in 32 mm get steps of 8 mm, starting 4 mm down and ending 4 mm above the bottom.
    for (int i = 0; i < role.size(); ++i)
        s.text(QRectF(x0, area.top() + step * (i + 0.5), strip, step), role.mid(i, 1), Qt::AlignHCenter, ink);

    struct Field
    {
        QString label, value;
    };
    // The row height above is a fifth of the box, so this list must keep five rows. Without
    // business data the labels stay and only their values are blank.
    const QList<QList<Field>> rows{
        {{QStringLiteral("등록번호"), FormatBusinessNumber(party.bizNo)}},
        {{QStringLiteral("상 호"), party.company}, {QStringLiteral("성 명"), party.ceo}},
        {{QStringLiteral("주 소"), party.address}},
        {{QStringLiteral("업 태"), withBusiness ? party.uptae : QString()},
         {QStringLiteral("종 목"), withBusiness ? party.jongmok : QString()}},
        {{QStringLiteral("전 화"), party.tel}}};
    for (int r = 0; r < rows.size(); ++r) {
        const qreal y = area.top() + r * rowH;
        if (r > 0) {
            s.setLine(ink, 0.2);
            s.line(x1, y, right, y);
        }
        const QList<Field>& fields = rows[r];
        // Fields share their row evenly: in a 94 mm box, 87 mm remain beside the strip, so two
        // fields get 43.5 mm each, 15 of them for the label.
        const qreal width = (right - x1) / fields.size();
        for (int f = 0; f < fields.size(); ++f) {
            const qreal fx = x1 + f * width;
            // The tint goes down before the divider and the label, which it would otherwise cover.
            s.fill(QRectF(fx, y, labelW, rowH), tint);
            s.setLine(ink, 0.2);
            s.line(fx + labelW, y, fx + labelW, y + rowH);
            if (f > 0)
                s.line(fx, y, fx, y + rowH);
            s.setFont(8);
            s.text(QRectF(fx, y, labelW, rowH), fields[f].label, Qt::AlignHCenter, ink);
            s.setFont(r == 0 ? 10.5 : 8.5, r == 0 || r == 1);
            s.text(QRectF(fx + labelW, y, width - labelW, rowH), fields[f].value,
                   r == 0 ? Qt::AlignHCenter : Qt::AlignLeft);
        }
    }
    Q_UNUSED(half);
}

// Draws one copy of one sheet downwards from top, with y carrying the position from block to
// block; sheet counts from 0. The two copies on a page differ only in top, label and colours.
void drawCopy(Sheet& s, const TradeStatement& st, int sheet, int sheets, qreal top, const QString& copyLabel,
              const QColor& ink, const QColor& tint)
{
    const qreal left = 10, right = 200, width = right - left;
    qreal y = top;

    // Title band: the order code on the left, the title, the copy on the right.
    s.setFont(20, true);
    const QString title = st.isReturn ? QStringLiteral("거래명세서(반품)") : QStringLiteral("거래명세서");
    s.text(QRectF(left + 45, y, width - 90, 12), title, Qt::AlignHCenter, ink);
    s.setLine(ink, 0.3);
    s.line(105 - 32, y + 11.2, 105 + 32, y + 11.2);
    s.line(105 - 32, y + 11.8, 105 + 32, y + 11.8);
    s.setFont(8.5);
    // The number is padded to five digits, so sale 42 ends in "-00042".
    s.text(QRectF(left, y + 2, 45, 5),
           QStringLiteral("No. ") + st.regdate + u'-' +
               PadLeft(QString::number(st.saleNo), QStringLiteral("0"), 5),
           Qt::AlignLeft);
    s.text(QRectF(right - 45, y + 2, 45, 5), u'(' + copyLabel + u')', Qt::AlignRight, ink);
    y += 13;
    s.setFont(9);
    s.text(QRectF(left, y, 80, 5), QStringLiteral("거래일자 : ") + dateText(st.date), Qt::AlignLeft);
    if (sheets > 1)
        s.text(QRectF(right - 40, y, 40, 5), QStringLiteral("%1 / %2 쪽").arg(sheet + 1).arg(sheets),
               Qt::AlignRight);
    y += 6;

    // The two parties side by side: the supplier on the left as on a tax invoice.
    const qreal boxH = 32, gap = 2, boxW = (width - gap) / 2;
    drawParty(s, QRectF(left, y, boxW, boxH), QStringLiteral("공급자"), st.supplier, true, ink, tint);
    drawParty(s, QRectF(left + boxW + gap, y, boxW, boxH), QStringLiteral("공급받는자"), st.recipient, false,
              ink, tint);
    y += boxH + 2.5;

    // Lines.
    struct Col
    {
        QString head;
        qreal w;
        Qt::Alignment align;
    };
    // The widths add up to 190 mm, the distance from left to right. They must keep doing so, or
    // the last column would miss the frame.
    const Col cols[] = {
        {QStringLiteral("품 목"), 62, Qt::AlignLeft},     {QStringLiteral("규 격"), 24, Qt::AlignLeft},
        {QStringLiteral("수 량"), 16, Qt::AlignRight},    {QStringLiteral("단 가"), 22, Qt::AlignRight},
        {QStringLiteral("공급가액"), 38, Qt::AlignRight}, {QStringLiteral("세 액"), 28, Qt::AlignRight}};
    const qreal headH = 5.5, rowH = 5;
    // The height allows for a full set of rows even when fewer are used, so the totals sit at the
    // same place on each sheet.
    const qreal tableTop = y, tableBottom = y + headH + StatementLinesPerCopy * rowH;
    s.fill(QRectF(left, y, width, headH), tint);
    s.setFont(8.5, true);
    qreal x = left;
    for (const Col& c : cols) {
        s.text(QRectF(x, y, c.w, headH), c.head, Qt::AlignHCenter, ink);
        x += c.w;
    }
    y += headH;
    s.setFont(8.5);
    // The second sheet, number 1, starts at index StatementLinesPerCopy, right after the last line
    // of the first.
    const int first = sheet * StatementLinesPerCopy;
    for (int i = 0; i < StatementLinesPerCopy; ++i) {
        const qreal ry = y + i * rowH;
        if (i > 0) {
            s.setLine(tint.darker(115), 0.15);
            s.line(left, ry, right, ry);
        }
        const int n = first + i;
        // Past the last line the row stays empty, but its rule has already been drawn, so the grid
        // is complete.
        if (n >= int(st.lines.size()))
            continue;
        const StatementLine& l = st.lines[size_t(n)];
        // No column shows the tax class, so an exempt line is marked in its name.
        const QString name = l.taxable ? l.goodsName : l.goodsName + QStringLiteral(" (면세)");
        // A quantity or unit price of 0 prints as blank, as for the discount lines, while supply
        // and tax are printed even when 0.
        const QStringList cells{name,
                                l.size,
                                l.quantity == 0 ? QString() : money(l.quantity),
                                l.unitPrice == 0 ? QString() : money(l.unitPrice),
                                money(l.supply),
                                money(l.tax)};
        x = left;
        for (int c = 0; c < 6; ++c) {
            s.text(QRectF(x, ry, cols[c].w, rowH), cells[c], cols[c].align);
            x += cols[c].w;
        }
    }
    s.setLine(ink, 0.2);
    x = left;
    // Six columns need five inner dividers; the outer edges come from the frame below.
    for (int c = 0; c < 5; ++c) {
        x += cols[c].w;
        s.line(x, tableTop, x, tableBottom);
    }
    s.line(left, tableTop + headH, right, tableTop + headH);
    s.setLine(ink, 0.35);
    s.box(QRectF(left, tableTop, width, tableBottom - tableTop));
    y = tableBottom;

    // Totals: on the last sheet only.
    const bool last = sheet == sheets - 1;
    const QStringList heads{QStringLiteral("공급가액"), QStringLiteral("세 액"), QStringLiteral("합계금액"),
                            QStringLiteral("전잔액"), QStringLiteral("현잔액")};
    // Both lists need five entries, as the loop below indexes them by cell. Earlier sheets say
    // that the statement continues, so that no partial sum is taken for the total.
    const QStringList values = last ? QStringList{money(st.supplyTotal), money(st.taxTotal), money(st.total),
                                                  money(st.before), money(st.after)}
                                    : QStringList{QStringLiteral("다음 장에 계속"), {}, {}, {}, {}};
    const qreal cellW = width / 5, labelH = 5, valueH = 6.5;
    s.fill(QRectF(left, y, width, labelH), tint);
    for (int i = 0; i < 5; ++i) {
        const qreal cx = left + i * cellW;
        s.setFont(8.5, true);
        s.text(QRectF(cx, y, cellW, labelH), heads[i], Qt::AlignHCenter, ink);
        s.setFont(10, i == 2);
        s.text(QRectF(cx, y + labelH, cellW, valueH), values[i], last ? Qt::AlignRight : Qt::AlignLeft);
    }
    s.setLine(ink, 0.2);
    s.line(left, y + labelH, right, y + labelH);
    // The dividers are left out on earlier sheets, where the strip holds only the continuation
    // note.
    if (last)
        for (int i = 1; i < 5; ++i)
            s.line(left + i * cellW, y, left + i * cellW, y + labelH + valueH);
    s.setLine(ink, 0.35);
    s.box(QRectF(left, y, width, labelH + valueH));
    y += labelH + valueH + 2;
    s.setFont(9);
    s.text(QRectF(right - 70, y, 70, 6), QStringLiteral("인수자 :                        (인)"),
           Qt::AlignRight, ink);
}

} // namespace

bool RenderTradeStatement(const TradeStatement& st, QPagedPaintDevice& device)
{
    // Set before the painter begins, so that the first page already has this layout. Zero margins
    // let the millimetre positions count from the edge of the paper.
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                     QPageLayout::Millimeter));
    QPainter p;
    if (!p.begin(&device))
        return false;
    // An inch has 25.4 mm: at 600 dpi k is about 23.6, so 10 mm become about 236 units. The one
    // factor serves both directions.
    const qreal k = device.logicalDpiY() / 25.4;
    Sheet s(p, k);
    // The recipient's copy in blue, the supplier's in red, as the carbon forms are.
    const QColor blue(0x1F, 0x3F, 0x9F), blueTint(0xE6, 0xEC, 0xFA);
    const QColor red(0xB0, 0x24, 0x24), redTint(0xFB, 0xE7, 0xE7);
    const int sheets = StatementSheets(st);
    for (int i = 0; i < sheets; ++i) {
        // Asked for between sheets only, so no blank page follows the last one.
        if (i > 0)
            device.newPage();
        // From its top at 7 mm this copy has 141.5 mm down to the cut line at 148.5, half the
        // height of A4. Its fixed blocks take 78.5 mm and each table row 5 mm, so raising
        // StatementLinesPerCopy or a block's height must be checked against that. The second copy
        // starts at 153 mm and has 144 mm to the paper's edge.
        drawCopy(s, st, i, sheets, 7, QStringLiteral("공급받는자 보관용"), blue, blueTint);
        // The cut line between the copies.
        QPen dash(Qt::gray);
        dash.setStyle(Qt::DashLine);
        dash.setWidthF(0.2 * k);
        p.setPen(dash);
        p.drawLine(QPointF(5 * k, 148.5 * k), QPointF(205 * k, 148.5 * k));
        drawCopy(s, st, i, sheets, 153, QStringLiteral("공급자 보관용"), red, redTint);
    }
    // Ending the painter finishes the output, so its result is part of whether the statement was
    // printed.
    return p.end();
}

} // namespace velmora
