#include "orders/sale_numbering.h"

#include <algorithm>

namespace velmora {

SaleNumber NextSaleNo(Database& db)
{
    if (!db.inTransaction())
        throw DbError(QStringLiteral("order numbers are handed out only inside a transaction"));
    // Held until the caller's commit, so a second workstation reads the counter only
    // after this order is stored (SQLite: BEGIN IMMEDIATE serialises already).
    db.lockKey(QStringLiteral("sale_statement_tmp"));
    // The clock and the day's highest number in one statement. The counter can lag behind
    // the orders (rows written by other systems, a counter row lost or edited); the day's
    // highest stored number keeps the next one free. Each MAX reads only the day's entries
    // of the (regdate, sale_no) primary key.
    QSqlQuery q = db.select(QStringLiteral(R"(WITH clk AS (SELECT %1 AS d, %2 AS t)
    SELECT clk.d, clk.t, (SELECT MAX(sale_no) FROM "sale_statement_tmp" WHERE regdate = clk.d),
    (SELECT MAX(sale_no) FROM "sale_master_tmp" WHERE regdate = clk.d),
    (SELECT MAX(sale_no) FROM "sale_master" WHERE regdate = clk.d) FROM clk)")
                                .arg(db.stampDateSql(), db.stampTimeSql()));
    if (!q.next())
        throw DbError(QStringLiteral("server clock unreadable"));
    SaleNumber r;
    r.regdate = q.value(0).toString();
    r.regtime = q.value(1).toString();
    qint64 last = 0;
    for (int i = 2; i <= 4; ++i)
        last = std::max(last, q.value(i).toLongLong()); // NULL (no entry that day) reads 0
    q.finish();
    if (r.regdate.size() != 8 || r.regtime.size() != 6)
        throw DbError(QStringLiteral("server clock unreadable"));
    r.saleNo = last > 0 ? last + 1 : 1;
    return r;
}

void RecordSaleNo(Database& db, const SaleNumber& number)
{
    if (!db.inTransaction())
        throw DbError(QStringLiteral("order numbers are recorded only inside a transaction"));
    // One statement, right for the day's first number and also when the row was lost or
    // holds 0.
    db.ExecCommand(QStringLiteral(R"(INSERT INTO "sale_statement_tmp" (regdate, sale_no) VALUES (:vregdate, :vsaleno)
        ON CONFLICT (regdate) DO UPDATE SET sale_no = excluded.sale_no)"),
                   {{"vsaleno", number.saleNo}, {"vregdate", number.regdate}});
}

} // namespace velmora
