#pragma once
// The A4 order sheet of an open order: the partner heading and one row per order line
// with its quantity split, unit price and amount, in two columns per page.

#include "printing/band_report.h"

namespace velmora {

class Database;

struct A4OrderRow
{
    QString goodsName;
    qint64 sbox = 0, sball = 0, sea = 0;
    qint64 sdanga = 0, sprice = 0;
};

struct A4OrderSheet
{
    QString company, tel;
    std::vector<A4OrderRow> rows;
};

// Reads the partner and the lines of the open order. Throws DbError, or NumberRangeError
// for an amount beyond 64 bits.
A4OrderSheet ReadA4OrderSheet(Database& db, const QString& regdate, qint64 saleNo, qint64 memberSrl);

// The order sheet's bands filled with the sheet.
BandReport A4OrderSheetReport(const A4OrderSheet& sheet);

} // namespace velmora
