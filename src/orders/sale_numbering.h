#pragma once
// The day's order numbers (sale_statement_tmp), shared by every order source.

#include "core/database.h"

namespace velmora {

struct SaleNumber
{
    QString regdate; // server date YYYYMMDD
    QString regtime; // server time HHNNSS
    qint64 saleNo = 0;
};

// Inside the caller's transaction: locks the day's counter and returns the next number of
// the server's current date with the server's date and time. Throws DbError outside a
// transaction.
SaleNumber NextSaleNo(Database& db);
// Records the number handed out (insert for the day's first, update otherwise); call it
// in the same transaction after the order rows are written.
void RecordSaleNo(Database& db, const SaleNumber& number);

} // namespace velmora
