/*
 * Gathers an open order into an A4OrderSheet and lays that sheet out as report bands.
 * ReadA4OrderSheet does the database work and the arithmetic, reading the partner first and then
 * the order lines; A4OrderSheetReport only formats the result and touches no database. The sheet
 * handed from one to the other is plain data, so a report can be built from it again without a
 * second read.
 */
#include "printing/a4_order_sheet.h"

#include "core/database.h"
#include "core/text.h"
#include "orders/quantity.h"

#include <QSqlQuery>

namespace velmora {

A4OrderSheet ReadA4OrderSheet(Database& db, const QString& regdate, qint64 saleNo, qint64 memberSrl)
{
    A4OrderSheet sheet;
    db.EnsureConnected();
    QSqlQuery p = db.select(QStringLiteral(R"(SELECT user_company, user_tel FROM "member"
                                              WHERE member_srl = :vmembersrl)"),
                            {{"vmembersrl", memberSrl}});
    // Without a matching partner row the heading texts stay empty and the order lines are still
    // read.
    if (p.next()) {
        sheet.company = p.value(0).toString().trimmed();
        sheet.tel = p.value(1).toString().trimmed();
    }
    QSqlQuery q =
        db.select(QStringLiteral(R"(SELECT d.goods_name, d.order_quantity, d.order_price, d.box_in_ea,
                                                     d.ball_in_ea
                                              FROM "sale_master_tmp" m
                                              JOIN "sale_detail_tmp" d ON d.regdate = m.regdate AND d.sale_no = m.sale_no
                                              WHERE m.regdate = :vregdate AND m.sale_no = :vsaleno
                                              ORDER BY d.detail_no, d.goods_name)"),
                  {{"vregdate", regdate}, {"vsaleno", saleNo}});
    while (q.next()) {
        const qint64 qty = TextToInt64(q.value(1).toString());
        const qint64 price = TextToInt64(q.value(2).toString());
        const QuantitySplit s =
            SplitQuantity(qty, TextToInt64(q.value(3).toString()), TextToInt64(q.value(4).toString()));
        A4OrderRow row{q.value(0).toString().trimmed(), s.cases, s.packs, s.pieces, price, 0};
        // The amount covers the whole ordered quantity, not the split: 30 at 1,200 give 36,000.
        // The row is added only after this check, so a wrapped amount never gets into the sheet.
        if (__builtin_mul_overflow(qty, price, &row.sprice))
            throw NumberRangeError("order line amount out of range");
        sheet.rows.push_back(row);
    }
    return sheet;
}

BandReport A4OrderSheetReport(const A4OrderSheet& sheet)
{
    const Qt::Alignment centre = Qt::AlignHCenter, right = Qt::AlignRight;
    BandReport r;
    r.title = {{sheet.company, {0, 95, centre}}, {sheet.tel, {95, 134, centre}}};
    r.columnHeader = {{QStringLiteral("NAME"), {0, 36, centre}},
                      {QStringLiteral("QUANTITY"), {37.1, 62.1, centre}},
                      {QStringLiteral("FIX"), {63.1, 76.1, centre}},
                      {QStringLiteral("PRICE"), {76.7, 94.5, centre}}};
    // The six cells follow the order of the texts pushed for each row below. The three quantity
    // cells, from 37.5 to 62.3, share the one QUANTITY heading.
    r.detail = {{0, 36, Qt::AlignLeft}, {37.5, 44.5, centre}, {45, 52, centre},
                {53.3, 62.3, centre},   {63.1, 76.1, right},  {76.7, 94.5, right}};
    r.columnSum = {68, 94.8, right};
    r.pageNumber = {82.5, 107.5, centre};
    r.pageSum = {154, 188.8, right};
    for (const A4OrderRow& row : sheet.rows) {
        r.rows.push_back({row.goodsName, FormatThousands(row.sbox), FormatThousands(row.sball),
                          FormatThousands(row.sea), FormatThousands(row.sdanga),
                          FormatThousands(row.sprice)});
        // One entry per row keeps sums and rows at the same index, which is how paginate finds a
        // row's value.
        r.sums.push_back(row.sprice);
    }
    return r;
}

} // namespace velmora
