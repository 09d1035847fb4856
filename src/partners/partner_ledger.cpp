/*
 * Rebuilds one partner's running balance for a period from the settlement rows and lays the result
 * out as a printable list. ReadPartnerLedger fetches the partner and an opening balance in one
 * query, then walks the period's rows in recorded order, applying SettlementEffect to each and
 * collecting entries and totals. PartnerLedgerReport works from the finished PartnerLedger alone
 * and needs no database. Amounts are added through addOrThrow, so a sum out of range ends the work
 * with an exception instead of a wrong balance.
 */
#include "partners/partner_ledger.h"

#include "core/checked_math.h"
#include "core/database.h"
#include "core/text.h"

#include <QSqlQuery>

namespace velmora {

namespace {

// Tests only for 2 and 1; every other datatype, 0 included, counts as a delivery, the same split
// SettlementEffect makes. The partner window picks its row colours by these words, so a changed
// word must change there too.
QString kindText(qint64 datatype, bool supplier)
{
    if (datatype == 2)
        return supplier ? QStringLiteral("결제") : QStringLiteral("수금");
    if (datatype == 1)
        return QStringLiteral("반품");
    return supplier ? QStringLiteral("입고") : QStringLiteral("출고");
}

} // namespace

// A payment row ignores `amount`, and the other rows ignore `pay` and `discount`. Datatype 2 with
// pay 9000 and discount 1000 gives -10000; datatype 1 with amount 5000 gives -5000; datatype 0
// with the same amount gives 5000.
qint64 SettlementEffect(qint64 datatype, qint64 amount, qint64 pay, qint64 discount)
{
    if (datatype == 2)
        return -addOrThrow(pay, discount);
    return datatype == 1 ? -amount : amount;
}

PartnerLedger ReadPartnerLedger(Database& db, qint64 memberSrl, const QDate& from, const QDate& to,
                                const QDate& today)
{
    db.EnsureConnected();
    PartnerLedger l;
    l.memberSrl = memberSrl;
    l.from = from;
    l.to = to;
    // Days are compared as yyyyMMdd text, where alphabetical order is also date order.
    const QString fromText = from.toString(QStringLiteral("yyyyMMdd"));
    // The balance the period opens with is the one stored before its first movement; with
    // none from there on, the one stored after the last movement before it; with no
    // movement at all, the partner's own balance (brought in, never moved). One query of
    // index seeks on both ledgers; the partner's kind picks the one that counts.
    const auto seek = [](const char* table, const char* column, const char* op, const char* order) {
        // The sort keys must stay the same as in the period query below: the opening balance then
        // belongs right before the first row the loop adds. There is no upper date, so a period
        // without movements still opens with the balance stored before the next later one.
        return QStringLiteral(
                   R"((SELECT s.%2 FROM "%1" s WHERE s.member_srl = m.member_srl AND s.save_regdate %3 :vfrom
                                  ORDER BY s.save_regdate %4, s.save_regtime %4, s.settlement_srl %4 LIMIT 1))")
            .arg(QLatin1String(table), QLatin1String(column), QLatin1String(op), QLatin1String(order));
    };
    QVariant before, after;
    {
        QSqlQuery m =
            db.select(QStringLiteral(
                          R"(SELECT m.user_company, m.user_tel, m.total_tab, m.user_type, %1, %2, %3, %4
                              FROM "member" m WHERE m.member_srl = :vmembersrl)")
                          .arg(seek("sale_settlement", "total_tab", ">=", "ASC"),
                               seek("sale_settlement", "end_total_tab", "<", "DESC"),
                               seek("buy_settlement", "total_tab", ">=", "ASC"),
                               seek("buy_settlement", "end_total_tab", "<", "DESC")),
                      {{"vmembersrl", memberSrl}, {"vfrom", fromText}});
        // For an unknown partner nothing is filled in: the ledger stays a customer's, with an
        // empty company and an opening balance of 0.
        if (m.next()) {
            l.company = m.value(0).toString().trimmed();
            l.tel = m.value(1).toString().trimmed();
            l.stored = m.value(2).toLongLong();
            l.supplier = m.value(3).toLongLong() == 1;
            // The four look-ups follow the four partner columns in pairs: 4 and 5 come from the
            // sales ledger, 6 and 7 from the purchase ledger. Reordering the select list breaks
            // this index.
            const int at = l.supplier ? 6 : 4;
            before = m.value(at);
            after = m.value(at + 1);
        }
    }
    // The test is for NULL, not for zero: a stored balance of 0 is a real opening balance and must
    // not fall through to the next source.
    l.opening = !before.isNull() ? before.toLongLong() : !after.isNull() ? after.toLongLong() : l.stored;
    const QString table = l.supplier ? QStringLiteral("buy_settlement") : QStringLiteral("sale_settlement");
    const QString master = l.supplier ? QStringLiteral("buy_master") : QStringLiteral("sale_master");
    const QString no = l.supplier ? QStringLiteral("buy_no") : QStringLiteral("sale_no");
    const QString amount = l.supplier ? QStringLiteral("buy_price") : QStringLiteral("sale_price");
    const QString name = l.supplier ? QStringLiteral("buy_name") : QStringLiteral("sale_name");
    // The order's title by one index look-up a row: as a join, PostgreSQL would rather read
    // every order ever taken into a hash for a busy partner's year.
    QSqlQuery q = db.select(
        QStringLiteral(
            R"(SELECT s.save_regdate, s.save_regtime, s.%1, s.datatype, s.%2, s.pay_price,
                                 s.discount_price, s.total_tab, s.officeman_name,
                                 (SELECT o.%3 FROM "%5" o WHERE o.regdate = s.regdate AND o.%1 = s.%1 AND s.%1 <> 0)
                          FROM "%4" s
                          WHERE s.member_srl = :vmembersrl AND s.save_regdate BETWEEN :vfrom AND :vto
                          ORDER BY s.save_regdate, s.save_regtime, s.settlement_srl)")
            .arg(no, amount, name, table, master),
        {{"vmembersrl", memberSrl}, {"vfrom", fromText}, {"vto", to.toString(QStringLiteral("yyyyMMdd"))}});
    qint64 balance = l.opening;
    while (q.next()) {
        const qint64 datatype = q.value(3).toLongLong();
        const qint64 amt = q.value(4).toLongLong(), pay = q.value(5).toLongLong(),
                     discount = q.value(6).toLongLong();
        // The balance is recomputed from the movements, not copied from the rows, which is what
        // lets the closing balance disagree with the stored one. Opening 10000, a delivery of 5000
        // and a payment of 3000 with discount 500 give 15000, then 11500.
        balance = addOrThrow(balance, SettlementEffect(datatype, amt, pay, discount));
        const QString date = q.value(0).toString().trimmed();
        LedgerEntry e;
        e.date = date;
        e.time = q.value(1).toString().trimmed();
        e.orderNo = q.value(2).toLongLong();
        e.datatype = datatype;
        e.kind = kindText(datatype, l.supplier);
        const QString title = q.value(9).toString().trimmed();
        e.content = datatype == 2 || title.isEmpty() ? e.kind : title;
        e.amount = datatype == 2 ? 0 : amt;
        e.pay = pay;
        e.discount = discount;
        e.balance = balance;
        e.staff = q.value(8).toString().trimmed();
        // The totals take the same columns as SettlementEffect, so closing equals opening +
        // amountTotal - returnTotal - payTotal - discountTotal.
        if (datatype == 2) {
            l.payTotal = addOrThrow(l.payTotal, pay);
            l.discountTotal = addOrThrow(l.discountTotal, discount);
        } else if (datatype == 1) {
            l.returnTotal = addOrThrow(l.returnTotal, amt);
        } else {
            l.amountTotal = addOrThrow(l.amountTotal, amt);
        }
        l.entries.push_back(std::move(e));
    }
    l.closing = balance;
    // The stored balance is the present one, so it can only be held against a period that includes
    // today.
    l.checked = to >= today;
    return l;
}

BandReport PartnerLedgerReport(const PartnerLedger& l)
{
    const Qt::Alignment centre = Qt::AlignHCenter, right = Qt::AlignRight, left = Qt::AlignLeft;
    BandReport r = BandReport::PlainList();
    const QString format = QStringLiteral("yyyy-MM-dd");
    r.title = {{QStringLiteral("거래처원장  ") + l.company + QStringLiteral("  (") + l.from.toString(format) +
                    QStringLiteral(" ~ ") + l.to.toString(format) + u')',
                {0, 190, centre}}};
    r.titleBold = true;
    // Headings, `detail` spans and the seven cells of each row correspond by position; a new
    // column has to be added to all of them.
    r.columnHeader = {
        {QStringLiteral("일 자"), {0, 20, centre}},     {QStringLiteral("구분"), {20, 32, centre}},
        {QStringLiteral("내 용"), {32, 92, centre}},    {QStringLiteral("거래금액"), {92, 117, centre}},
        {QStringLiteral("수금액"), {117, 142, centre}}, {QStringLiteral("할인액"), {142, 162, centre}},
        {QStringLiteral("잔 액"), {162, 190, centre}}};
    r.headerRules = true;
    r.detail = {{0, 20, centre},   {20, 32, centre},  {32, 92, left},   {92, 117, right},
                {117, 142, right}, {142, 162, right}, {162, 190, right}};
    r.pageNumber = {85, 105, centre};
    // Zero movements print as blanks, while balances bypass this helper so that a balance of 0
    // stays visible.
    auto money = [](qint64 v) { return v == 0 ? QString() : FormatThousands(v); };
    const QString dash = QStringLiteral("-");
    r.rows.push_back({l.from.toString(format), QString(), QStringLiteral("전기이월"), QString(), QString(),
                      QString(), FormatThousands(l.opening)});
    for (const LedgerEntry& e : l.entries)
        r.rows.push_back({FormatDateText(e.date, dash), e.kind, e.content,
                          money(e.datatype == 1 ? -e.amount : e.amount), money(e.pay), money(e.discount),
                          FormatThousands(e.balance)});
    // The amount column closes net of returns: deliveries of 120000 and returns of 20000 give
    // 100000, which matches the negative sign returns carry in the rows above.
    r.rows.push_back({l.to.toString(format), QString(), QStringLiteral("기말잔액"),
                      FormatThousands(addOrThrow(l.amountTotal, -l.returnTotal)), FormatThousands(l.payTotal),
                      FormatThousands(l.discountTotal), FormatThousands(l.closing)});
    if (l.mismatch())
        r.rows.push_back({QString(), QString(),
                          QStringLiteral("※ 원장 잔액과 저장된 미수금이 다릅니다 (미수금 ") +
                              FormatThousands(l.stored) + u')',
                          QString(), QString(), QString(), FormatThousands(l.closing)});
    return r;
}

} // namespace velmora
