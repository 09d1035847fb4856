#pragma once
// A goods item's completed purchases and deliveries of a period, split into cases, inner
// packs and pieces, with their totals.

#include "core/database.h"

#include <QStringList>
#include <vector>

namespace velmora {

// Columns of grdin / grdout.
namespace MoveCol {
enum : int {
    Date = 0,
    Time = 1,
    Company = 2,
    Price = 3,
    Cases = 4,
    Packs = 5,
    Pieces = 6,
    Amount = 7,
    Kind = 8,
    TypeCode = 9,
    GoodsSrl = 10,
    BoxInEa = 11,
    BallInEa = 12,
    Count = 13
};
}

QStringList MovementHeaders();
QList<int> MovementWidths();

struct Movements
{
    std::vector<QStringList> rows;
    qint64 total = 0;   // amounts of the ordinary lines
    qint64 returns = 0; // amounts of the return lines (type 1)
};

// Dates "YYYYMMDD", both included. Throws DbError (also when an amount or a total leaves
// the 64-bit range).
Movements PurchaseMovements(Database& db, qint64 goodsSrl, const QString& from, const QString& to);
Movements SaleMovements(Database& db, qint64 goodsSrl, const QString& from, const QString& to);

} // namespace velmora
