#pragma once
// Look-ups around partners: the customer search list, the postal address table and a
// partner's account history with the goods lines of its deliveries and returns.

#include "core/database.h"

#include <QDate>
#include <QStringList>
#include <vector>

namespace velmora {

// Columns of the partner search grid (the list's first 21, then level code and discount).
namespace SearchCol {
enum : int { Srl = 0, Company = 1, LevelCode = 21, DiscountCheck = 22, Count = 23 };
}

namespace ZipCol {
enum : int {
    Blank = 0,
    Zipcode = 1,
    Sido = 2,
    Gugun = 3,
    Dong = 4,
    Ri = 5,
    Bldg = 6,
    StBunji = 7,
    EdBunji = 8,
    Count = 9
};
}

namespace HistoryCol {
enum : int {
    SaleNo = 0,
    Date = 1,
    Time = 2,
    Content = 3,
    Kind = 4,
    TotalTab = 5,
    TradePrice = 6,
    PayPrice = 7,
    DiscountPrice = 8,
    EndTotalTab = 9,
    Note = 10,
    Regdate = 11,
    DataType = 12,
    SaleType = 13,
    Count = 14
};
}

namespace HistoryLineCol {
enum : int {
    SaleNo = 0,
    GoodsSrl = 1,
    Name = 2,
    StandardSize = 3,
    Unit = 4,
    StandardPrice = 5,
    Price = 6,
    Cases = 7,
    Packs = 8,
    Pieces = 9,
    BoxInEa = 10,
    BallInEa = 11,
    Regdate = 12,
    Count = 13
};
}

QStringList SearchHeaders();
QList<int> SearchWidths();
QStringList ZipHeaders();
QList<int> ZipWidths();
QStringList HistoryHeaders();
QList<int> HistoryWidths();
QStringList HistoryLineHeaders();
QList<int> HistoryLineWidths();

// Customers whose company, name, telephone or mobile begins with the keyword (all when empty).
std::vector<QStringList> MemberSearchRows(Database& db, const QString& keyword);
// Addresses whose neighbourhood (or district) begins with the keyword.
std::vector<QStringList> ZipcodeRows(Database& db, const QString& keyword, bool byDistrict);

// The settlement rows of a partner's period; dataType -1 for every kind.
std::vector<QStringList> HistoryRows(Database& db, bool supplier, qint64 memberSrl, const QDate& from,
                                     const QDate& to, int dataType);
std::vector<QStringList> HistoryLines(Database& db, bool supplier, const QString& regdate, qint64 saleNo);

struct PartnerHit
{
    qint64 memberSrl = 0;
    QString company;
    qint64 userType = 0;
};
// Partners (either kind) whose company begins with the text.
QList<PartnerHit> FindPartnersByCompany(Database& db, const QString& text);
qint64 PartnerKind(Database& db, qint64 memberSrl);

} // namespace velmora
