#pragma once
// The order board's data: the two lists of open orders, the partner strip, the lines of
// one order and the cancellation of an order. Plain rows of text cells, ready for a grid.

#include "core/database.h"

#include <QList>
#include <QStringList>
#include <optional>
#include <vector>

namespace velmora {

struct Station;

// Columns of grdmaster / grdmaster2.
namespace MasterCol {
enum : int {
    Check = 0,
    SaleNo = 1,
    DateShown = 2,
    Company = 3,
    SaleName = 4,
    SalePrice = 5,
    ReturnState = 6,
    LevelName = 7,
    Regdate = 8,
    Regtime = 9,
    MemberSrl = 10,
    SaleType = 11,
    Channel = 12,
    LevelCode = 13,
    State = 14,
    FactoryType = 15,
    DiscountCheck = 16,
    DeliveryNo = 17,
    Group = 18,
    OrderType = 19,
    Count = 20
};
}

// Columns of grddetail.
namespace DetailCol {
enum : int {
    GoodsSrl = 0,
    GoodsName = 1,
    StandardSize = 2,
    Price = 3,
    Cases = 4,
    Packs = 5,
    Pieces = 6,
    BallInEa = 8,
    BoxInEa = 9,
    OutCases = 10,
    OutPacks = 11,
    OutPieces = 12,
    Count = 18
};
}

struct BoardFilter
{
    bool waiting = false;    // "주문대기": list 1 shows state 0; otherwise state 1
    bool allWeekdays = true; // "전체"; otherwise only partners delivered on `weekday`
    int weekday = 0;         // 0 Sunday .. 6 Saturday
    QString groupCode;       // empty: every group
};

QStringList MasterHeaders();
// Column widths of list 1 or 2 (0 hides).
QList<int> MasterWidths(int list);
QString OrderChannelName(qint64 orderType);
QString ReturnStateText(qint64 saleType, qint64 deliveryState);

// All rows of list 1 (office, web and phone orders) or list 2 (PDA orders), one statement.
std::vector<QStringList> MasterRows(Database& db, int list, const BoardFilter& filter);
// One order's row, whatever the filters; nullopt when it is not open (or has no partner).
std::optional<QStringList> MasterRow(Database& db, const QString& regdate, qint64 saleNo);
// One order as a refresh with these filters would list it: its row in list 1 or list 2,
// nullopt in a list that would not show it. One statement.
struct MasterPlace
{
    std::optional<QStringList> list1, list2;
};
MasterPlace MasterRowPlace(Database& db, const QString& regdate, qint64 saleNo, const BoardFilter& filter);

struct CompanyInfo
{
    QString company, tel, receivable, lastPayPrice, lastPayDate;
};
std::optional<CompanyInfo> CompanyInfoRead(Database& db, qint64 memberSrl);

struct GroupEntry
{
    QString code, name;
};
// "거래처 전체보기" (code empty), the groups in number order, "그룹 미설정 거래처" (code "0").
QList<GroupEntry> GroupFilterEntries(Database& db);

QStringList DetailHeaders();
QList<int> DetailWidths();
// The lines of an open order, quantities split; empty when d or n reads as 0.
std::vector<QStringList> DetailRows(Database& db, const QString& regdate, qint64 saleNo);
// (cases * box + packs * ball + pieces) * price of one detail row; 0 for an empty row,
// nullopt beyond 64 bits.
std::optional<qint64> DetailLineAmount(const QStringList& row);

enum class BoardCancelResult { Cancelled, AlreadyProcessed };

struct BoardCancelRequest
{
    QString regdate;
    qint64 saleNo = 0;
    QString company; // list column 3
    QString title;   // list column 4
};

// Deletes an open order that is not in picking and writes its audit row, all in one
// transaction; AlreadyProcessed (nothing changed) when the order is gone or in picking.
// Throws DbError; the change is then rolled back.
BoardCancelResult CancelBoardOrder(Database& db, const Station& station, const BoardCancelRequest& request);

} // namespace velmora
