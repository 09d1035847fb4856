/*
 * Reads settlement records for the daily report, adds them up into six totals and lays them out as
 * a printed list. Both readers go through readRows, which picks the inbound or outbound table and
 * either the save date or the business date. Each row carries its side and kind, and
 * SumSettlements uses these two to choose the total it belongs to. SettlementReport turns such
 * rows into text cells whose order has to match the column spans it sets.
 */
#include "reports/settlement_report.h"

#include "core/checked_math.h"
#include "core/database.h"
#include "core/text.h"

#include <QSqlQuery>

namespace velmora {

namespace {

enum class DateColumn { Saved, Business };

// Puts only fixed names and conditions into the SQL text; dates, partner, keyword, kind and group
// are bound as parameters.
std::vector<SettlementRow> readRows(Database& db, const SettlementFilter& f, DateColumn dates)
{
    const QString table = f.inbound ? QStringLiteral("buy_settlement") : QStringLiteral("sale_settlement");
    const QString amount = f.inbound ? QStringLiteral("buy_price") : QStringLiteral("sale_price");
    const QString dateColumn =
        dates == DateColumn::Saved ? QStringLiteral("s.save_regdate") : QStringLiteral("s.regdate");
    QString where = dateColumn + QStringLiteral(" BETWEEN :vfrom AND :vto");
    Params p{{"vfrom", f.from}, {"vto", f.to}};
    // With a partner number the other filters are skipped. The query by business date ignores the
    // number and applies them.
    if (f.memberSrl > 0 && dates == DateColumn::Saved) {
        where += QStringLiteral(" AND s.member_srl = :vmembersrl");
        p.insert(QStringLiteral("vmembersrl"), f.memberSrl);
    } else {
        // Conditions on the member columns also drop records whose partner is deleted, since the
        // left join gives null there.
        if (!f.keyword.trimmed().isEmpty()) {
            where += QStringLiteral(" AND m.user_company LIKE :vkeyword ESCAPE '\\'");
            p.insert(QStringLiteral("vkeyword"), Database::likePattern(f.keyword.trimmed()));
        }
        // Tested as text because 0 is a kind of its own; an empty string means every kind.
        if (!f.datatype.isEmpty()) {
            where += QStringLiteral(" AND s.datatype = :vdatatype");
            p.insert(QStringLiteral("vdatatype"), TextToInt64(f.datatype));
        }
        if (!f.group.isEmpty()) {
            where += QStringLiteral(" AND m.user_group = :vgroup");
            p.insert(QStringLiteral("vgroup"), TextToInt64(f.group));
        }
    }
    const QString order = dates == DateColumn::Saved
                              ? QStringLiteral("s.save_regdate, s.save_regtime, s.settlement_srl")
                              : QStringLiteral("s.settlement_srl DESC");
    // The price column differs by table but stays seventh, so the reads by index below serve both.
    // member_srl is taken from both tables: the second one is null when the partner no longer
    // exists.
    QSqlQuery q =
        db.select(QStringLiteral(R"(SELECT s.member_srl, m.member_srl, m.user_company, s.regdate, s.regtime,
               s.total_tab, s.%1, s.pay_price, s.discount_price, s.end_total_tab, s.datatype, s.officeman_srl,
               s.officeman_name, s.settlement_srl
        FROM "%2" s LEFT JOIN "member" m ON m.member_srl = s.member_srl
        WHERE %3 ORDER BY %4)")
                      .arg(amount, table, where, order),
                  p);
    std::vector<SettlementRow> rows;
    while (q.next()) {
        SettlementRow r;
        r.memberSrl = q.value(0).toLongLong();
        r.company = q.value(1).isNull() ? QStringLiteral("삭제된 거래처") : q.value(2).toString().trimmed();
        r.regdate = q.value(3).toString().trimmed();
        r.regtime = q.value(4).toString().trimmed();
        r.totalTab = q.value(5).toLongLong();
        r.price = q.value(6).toLongLong();
        r.payPrice = q.value(7).toLongLong();
        r.discountPrice = q.value(8).toLongLong();
        r.endTotalTab = q.value(9).toLongLong();
        r.datatype = q.value(10).toLongLong();
        r.officemanSrl = q.value(11).toLongLong();
        r.officemanName = q.value(12).toString().trimmed();
        r.settlementSrl = q.value(13).toLongLong();
        r.side = f.inbound ? QStringLiteral("1") : QStringLiteral("2");
        rows.push_back(r);
    }
    return rows;
}

void addToTotal(qint64& total, qint64 v)
{
    total = addOrThrow(total, v, "daily report total out of range");
}

} // namespace

QString SettlementKindText(qint64 datatype)
{
    if (datatype == 2)
        return QStringLiteral("결제");
    if (datatype == 1)
        return QStringLiteral("반품");
    // Any code other than 1 and 2 counts as a trade, the same split SumSettlements makes.
    return QStringLiteral("거래");
}

std::vector<SettlementRow> ReadSettlements(Database& db, const SettlementFilter& filter)
{
    return readRows(db, filter, DateColumn::Saved);
}

// A payment counts by payPrice, everything else by price. An outbound delivery with price 1000 and
// payPrice 300 thus adds 1000 to outSale and nothing to outSettle. Rows from one ReadSettlements
// call are all of one side, so the three totals of the other side stay 0.
SettlementTotals SumSettlements(const std::vector<SettlementRow>& rows)
{
    SettlementTotals t;
    for (const SettlementRow& r : rows) {
        const bool in = r.side == u"1";
        if (r.datatype == 2)
            addToTotal(in ? t.inSettle : t.outSettle, r.payPrice);
        else if (r.datatype == 1)
            addToTotal(in ? t.inReturn : t.outReturn, r.price);
        else
            addToTotal(in ? t.inBuy : t.outSale, r.price);
    }
    return t;
}

std::vector<SettlementRow> ReadSettlementPrint(Database& db, const SettlementFilter& filter)
{
    return readRows(db, filter, DateColumn::Business);
}

BandReport SettlementReport(const std::vector<SettlementRow>& rows, const QString& title)
{
    const Qt::Alignment centre = Qt::AlignHCenter, right = Qt::AlignRight, left = Qt::AlignLeft;
    BandReport r;
    r.margins = QMarginsF(10, 20, 10, 10);
    r.columns = 1;
    // With side margins of 10 each this makes 210, the width of A4 in millimetres.
    r.columnWidth = 190;
    r.fontPoints = 8;
    r.columnRule = false;
    r.title = {{title, {0, 190, centre}}};
    r.titleBold = true;
    r.columnHeader = {{QStringLiteral("거래처명"), {0, 40, centre}},
                      {QStringLiteral("거래금액"), {91, 111, centre}},
                      {QStringLiteral("결제금액"), {112, 132, centre}},
                      {QStringLiteral("구분"), {168, 178, centre}}};
    r.headerRules = true;
    // Nine spans for the nine cells of each row, in the same order, so a cell added to one needs
    // its place in the other. pageSum below covers 91 to 111, the span of the price column.
    r.detail = {{0, 40, left},     {41, 70, left},    {71, 90, right},    {91, 111, right}, {112, 132, right},
                {133, 149, right}, {150, 167, right}, {168, 178, centre}, {179, 190, left}};
    r.columnSums = false;
    r.pageNumber = {85, 105, centre};
    r.pageSum = {91, 111, right};
    const QString dash = QStringLiteral("-"), colon = QStringLiteral(":");
    for (const SettlementRow& row : rows) {
        r.rows.push_back(
            {row.company, FormatDateText(row.regdate, dash) + u' ' + FormatTimeText(row.regtime, colon),
             FormatThousands(row.totalTab), FormatThousands(row.price), FormatThousands(row.payPrice),
             FormatThousands(row.discountPrice), FormatThousands(row.endTotalTab),
             SettlementKindText(row.datatype), row.officemanName});
        // One value per row, whatever its kind, so returns and payments enter with their price
        // too.
        r.sums.push_back(row.price);
    }
    return r;
}

} // namespace velmora
