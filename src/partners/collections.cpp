/*
 * Reads a partner's settlement ledger for display and export, and books money collected from or
 * paid to that partner. Supplier kinds go to buy_settlement and the others to sale_settlement,
 * both read into one nine-column row layout. A collection adds a settlement row and lowers
 * member.total_tab in one transaction, so the ledger's closing balance and the partner's balance
 * move together. Headers, widths and row cells are matched by position, so a column change must be
 * made in all three.
 */
#include "partners/collections.h"

#include "core/grid_export.h"
#include "core/text.h"

namespace velmora {

QStringList SettlementHeaders()
{
    return {QStringLiteral("일 자"),    QStringLiteral("시간"),     QStringLiteral("주문번호"),
            QStringLiteral("거래금액"), QStringLiteral("결제금액"), QStringLiteral("할인금액"),
            QStringLiteral("미수금액"), QStringLiteral("업무구분"), QStringLiteral("직원명")};
}

QList<int> SettlementWidths()
{
    // One width per header, in the same order; the zeros fall on the time, order number and type
    // columns.
    return {70, 0, 0, 90, 90, 80, 90, 0, 105};
}

std::vector<QStringList> LedgerRows(Database& db, const LedgerFilter& f)
{
    std::vector<QStringList> rows;
    // Without a partner the ledger is empty and no query runs.
    if (f.memberSrl == 0)
        return rows;
    const bool supplier = isSupplierKind(f.kind);
    QString sql = supplier
                      ? QStringLiteral(R"(SELECT save_regdate, save_regtime, buy_no, buy_price, pay_price,
        discount_price, end_total_tab, datatype, officeman_name FROM "buy_settlement")")
                      : QStringLiteral(R"(SELECT save_regdate, save_regtime, sale_no, sale_price, pay_price,
        discount_price, end_total_tab, datatype, officeman_name FROM "sale_settlement")");
    // The period is tested on regdate, while the date shown and sorted by is save_regdate;
    // RecordCollection writes the same day to both.
    sql += QStringLiteral(" WHERE member_srl = :vmembersrl AND regdate BETWEEN :vdate1 AND :vdate2");
    Params p{{"vmembersrl", f.memberSrl},
             {"vdate1", f.from.toString(QStringLiteral("yyyyMMdd"))},
             {"vdate2", f.to.toString(QStringLiteral("yyyyMMdd"))}};
    // Values below 6 select a single datatype; 6 and above leave the filter out and list them all.
    if (f.dataType < 6) {
        sql += QStringLiteral(" AND datatype = :vdatatype");
        p.insert(QStringLiteral("vdatatype"), f.dataType);
    }
    // The serial settles the order of rows saved within the same second.
    sql += QStringLiteral(" ORDER BY save_regdate, save_regtime, settlement_srl");
    QSqlQuery q = db.select(sql, p);
    while (q.next()) {
        QStringList row;
        row << FormatDateText(q.value(0).toString(), QStringLiteral("-"))
            << FormatTimeText(q.value(1).toString(), QStringLiteral(":"));
        // Both SELECTs return their columns in the same order, so one loop serves either table.
        for (int i = 2; i <= 8; ++i)
            row << q.value(i).toString().trimmed();
        rows.push_back(row);
    }
    return rows;
}

// Takes no lock, so the figure can be outdated by the time a collection is booked;
// RecordCollection reads total_tab again under its own locks.
std::optional<PartnerBalance> LoadBalance(Database& db, qint64 memberSrl)
{
    QSqlQuery q = db.select(
        QStringLiteral(
            R"(SELECT user_company, user_tel, total_tab FROM "member" WHERE member_srl = :vmembersrl)"),
        {{"vmembersrl", memberSrl}});
    if (!q.next())
        return std::nullopt;
    return PartnerBalance{q.value(0).toString().trimmed(), q.value(1).toString().trimmed(),
                          q.value(2).toLongLong()};
}

CollectionResult RecordCollection(Database& db, const CollectionRequest& r)
{
    if (r.amount < 0 || r.discount < 0)
        return {CollectionOutcome::Negative};
    if (r.amount == 0 && r.discount == 0)
        return {CollectionOutcome::Nothing};
    qint64 sum = 0;
    // A sum too large for 64 bits is larger than any balance that can be stored, so it gets the
    // same outcome, here without a balance figure.
    if (__builtin_add_overflow(r.amount, r.discount, &sum))
        return {CollectionOutcome::ExceedsBalance};

    Transaction tx(db);
    // Deliveries and returns book on the balance under the same key; the row lock also
    // holds off any writer that does not take it.
    db.lockKey(QStringLiteral("member.total_tab.") + QString::number(r.memberSrl));
    // SQLite has no FOR UPDATE clause, so only PostgreSQL gets it.
    const QString lock = db.dialect() == Dialect::PostgreSQL ? QStringLiteral(" FOR UPDATE") : QString();
    QSqlQuery q =
        db.select(QStringLiteral(R"(SELECT total_tab FROM "member" WHERE member_srl = :vmembersrl)") + lock,
                  {{"vmembersrl", r.memberSrl}});
    if (!q.next())
        return {CollectionOutcome::NoPartner};
    const qint64 stored = q.value(0).toLongLong();
    q.finish();
    // If the user saw 50000 and a delivery has since made it 70000, nothing is written and 70000
    // is returned.
    if (stored != r.shownBalance)
        return {CollectionOutcome::BalanceChanged, stored};
    // Paying the exact balance is allowed and leaves 0; a partner whose balance is zero or
    // negative can't be booked here.
    if (stored < sum)
        return {CollectionOutcome::ExceedsBalance, stored};

    const bool supplier = isSupplierKind(r.kind);
    const QString table = supplier ? QStringLiteral("buy_settlement") : QStringLiteral("sale_settlement");
    // One stamp serves the row's two date and time pairs and the partner's last payment date, so
    // they can't straddle midnight.
    const ServerStamp now = db.ServerDateTime();
    const qint64 srl = db.NextSerial(table, QStringLiteral("settlement_srl"));
    // A collection belongs to no order, so its number and trade price are 0. With 50000 stored,
    // 30000 paid and 2000 discount, total_tab is 50000 and end_total_tab 18000.
    db.ExecCommand(
        QStringLiteral(R"(INSERT INTO "%1" (settlement_srl, regdate, regtime, %2, member_srl, total_tab,
        %3, pay_price, discount_price, end_total_tab, datatype, save_regdate, save_regtime, officeman_srl,
        officeman_name) VALUES (:vsrl, :vregdate, :vregtime, 0, :vmembersrl, :vbefore, 0, :vpay, :vdiscount,
        :vafter, 2, :vregdate, :vregtime, :vstaffsrl, :vstaffname))")
            .arg(table, supplier ? QStringLiteral("buy_no") : QStringLiteral("sale_no"),
                 supplier ? QStringLiteral("buy_price") : QStringLiteral("sale_price")),
        {{"vsrl", srl},
         {"vregdate", now.date},
         {"vregtime", now.time},
         {"vmembersrl", r.memberSrl},
         {"vbefore", stored},
         {"vpay", r.amount},
         {"vdiscount", r.discount},
         {"vafter", stored - sum},
         {"vstaffsrl", r.staffSrl},
         {"vstaffname", r.staffName}});
    // The balance drops by payment plus discount, but last_pay_price takes the payment alone, so a
    // discount-only entry sets it to 0.
    db.ExecCommand(
        QStringLiteral(R"(UPDATE "member" SET total_tab = total_tab - :vsum, last_pay_price = :vpay,
                                     last_pay_date = :vpaydate WHERE member_srl = :vmembersrl)"),
        {{"vsum", sum},
         {"vpay", r.amount},
         {"vpaydate", FormatDateText(now.date, QStringLiteral("-"))},
         {"vmembersrl", r.memberSrl}});
    tx.commit();
    return {CollectionOutcome::Saved, stored - sum};
}

QString LedgerExportName(const QString& company, const QDate& from, const QDate& to, const QString& kindName)
{
    const QString format = QStringLiteral("yyyy-MM-dd");
    // Cleaning runs over the assembled name, so characters from the company and the kind name are
    // both covered.
    return CleanFileName(company.trimmed() + u'(' + from.toString(format) + u'~' + to.toString(format) +
                         u')' + kindName + QStringLiteral(".csv"));
}

} // namespace velmora
