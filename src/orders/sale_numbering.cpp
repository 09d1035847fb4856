#include "orders/sale_numbering.h"

namespace velmora {

SaleNumber NextSaleNo(Database& db)
{
    if (!db.inTransaction())
        throw DbError(QStringLiteral("order numbers are handed out only inside a transaction"));
    // Held until the caller's commit, so a second workstation reads the counter only
    // after this order is stored (SQLite: BEGIN IMMEDIATE serialises already).
    db.lockKey(QStringLiteral("sale_statement_tmp"));
    const ServerStamp now = db.ServerDateTime();
    // The counter can lag behind the orders (rows written by other systems, a counter
    // row lost or edited); the day's highest stored number keeps the next one free.
    // Each MAX reads only the day's entries of the (regdate, sale_no) primary key.
    const QString top = db.QueryValue(QStringLiteral(R"(SELECT MAX(n) FROM (
    SELECT MAX(sale_no) AS n FROM "sale_statement_tmp" WHERE regdate = :vregdate
    UNION ALL SELECT MAX(sale_no) AS n FROM "sale_master_tmp" WHERE regdate = :vregdate
    UNION ALL SELECT MAX(sale_no) AS n FROM "sale_master" WHERE regdate = :vregdate) t)"),
                                      {{"vregdate", now.date}});
    bool ok = false;
    const qint64 last = top.toLongLong(&ok);
    SaleNumber r;
    r.regdate = now.date;
    r.regtime = now.time;
    r.saleNo = ok && last > 0 ? last + 1 : 1;
    return r;
}

void RecordSaleNo(Database& db, const SaleNumber& number)
{
    if (!db.inTransaction())
        throw DbError(QStringLiteral("order numbers are recorded only inside a transaction"));
    // Update first and insert when the day has no row yet: right for the day's first
    // number, and also when the row was lost or holds 0.
    const int changed = db.ExecCommand(
        QStringLiteral(R"(UPDATE "sale_statement_tmp" SET sale_no = :vsaleno WHERE regdate = :vregdate)"),
        {{"vsaleno", number.saleNo}, {"vregdate", number.regdate}});
    if (changed == 0)
        db.ExecCommand(
            QStringLiteral(
                R"(INSERT INTO "sale_statement_tmp" (regdate, sale_no) VALUES (:vregdate, :vsaleno))"),
            {{"vregdate", number.regdate}, {"vsaleno", number.saleNo}});
}

} // namespace velmora
