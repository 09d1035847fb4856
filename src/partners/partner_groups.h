#pragma once
// Partner groups, level names and the per-subcategory discount rates of partners.

#include "core/database.h"

#include <QList>
#include <QStringList>
#include <optional>
#include <vector>

namespace velmora {

// Columns of the group window's partner grid.
namespace GroupMemberCol {
enum : int {
    Check = 0,
    Srl = 1,
    Company = 2,
    Tel = 3,
    Hp = 4,
    Name = 5,
    Income = 6,
    Group = 7,
    GroupName = 8,
    LevelName = 9,
    TotalTab = 10,
    Address = 11,
    Count = 12
};
}

// Columns of the discount window's subcategory grid.
namespace DiscountItemCol {
enum : int { MenuSrl = 0, ItemSrl = 1, Name = 2, Rate = 3, Count = 4 };
}

// (number, name) of every group by number.
std::vector<QStringList> GroupRows(Database& db);
// Partners of one group, or found by level (0: any) and the start of company or name.
std::vector<QStringList> GroupMemberRows(Database& db, qint64 group);
std::vector<QStringList> SearchGroupMembers(Database& db, qint64 level, const QString& keyword);

struct GroupEdit
{
    QString srl; // empty or 0: a new group
    QString name;
};
// Renames the numbered groups and adds the named others under the next numbers, in one
// transaction; group 0 is never touched and an unnamed new row is skipped. A numbered
// group without a name refuses the whole save: the message comes back, nothing stored.
// Throws DbError after rolling back.
QString SaveGroups(Database& db, const QList<GroupEdit>& edits);
// Moves the group's partners to group 0 and deletes it; false for group 0.
bool DeleteGroup(Database& db, qint64 group);
void MoveToGroup(Database& db, const QList<qint64>& members, qint64 group);

// Level rows (number, name, kind) of kind 2 or 3 from `fromLevel` up.
std::vector<QStringList> LevelRows(Database& db, qint64 kind, qint64 fromLevel);
struct LevelEdit
{
    qint64 srl = 0, kind = 0;
    QString name;
};
// Refuses (with the message, nothing stored) when a name is empty.
QString SaveLevelNames(Database& db, const QList<LevelEdit>& edits);

// (number, company, telephone, level name) of a group's partners.
std::vector<QStringList> DiscountMemberRows(Database& db, qint64 group);
// The category's subcategories with the partner's rates ("0" when it has none).
std::vector<QStringList> DiscountItemRows(Database& db, qint64 menu, qint64 member);

// A rate as the rule reads it: a whole number from 0 to 100; nullopt otherwise.
std::optional<int> DiscountRate(const QString& text);

struct DiscountEdit
{
    qint64 itemSrl = 0;
    QString rate;
};
// Replaces the partners' rates of the category by one row per subcategory, zeros
// included. Returns the index of the first edit whose rate is not 0 to 100 (nothing is
// written then), or -1 when stored. Throws DbError after rolling back.
int SaveDiscounts(Database& db, const QList<qint64>& members, qint64 menu, const QList<DiscountEdit>& edits);

} // namespace velmora
