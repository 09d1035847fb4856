/*
 * Reads and writes partner groups, level names and item discounts for the windows that manage
 * them. The readers return rows of text ready for a grid, some with a blank leading cell. The
 * savers that take typed text check all of it before they open a transaction, so a rejected entry
 * leaves the database untouched, and they report the problem through their return value. Each
 * writer commits after its last statement. Group number 0 means a partner belongs to no group.
 */
#include "partners/partner_groups.h"

#include "core/text.h"
#include "partners/partner_store.h"

#include <QRegularExpression>

namespace velmora {

namespace {

// The column order is fixed by groupMembers, which reads 0 to 9 as cells and 10 to 15 as address
// parts. The text ends inside the WHERE clause, so a further condition has to begin with AND. The
// left joins keep partners without a group or level, and the level is matched on user_type too,
// because its number alone may also occur for the other type.
const char* const kGroupMemberSelect =
    R"(SELECT m.member_srl, m.user_company, m.user_tel, m.user_hp, m.user_name,
       m.user_income, m.user_group, COALESCE(g.group_name, ''), COALESCE(l.name, ''), m.total_tab, m.user_sido,
       m.user_gugun, m.user_dong, m.user_ri, m.user_bunji, m.user_apt
  FROM "member" m
  LEFT JOIN "member_group" g ON g.member_group_srl = m.user_group
  LEFT JOIN "member_level" l ON l.member_level_srl = m.user_level AND l.user_type = m.user_type
 WHERE m.member_srl > 0)";

// The where text becomes part of the statement, so it may hold fixed SQL and placeholders only;
// values belong in p. Each row has 12 cells: a blank one, ten columns and the joined address. The
// partner number ends the sort, so equal names and phones keep a stable order.
std::vector<QStringList> groupMembers(Database& db, const QString& where, const Params& p)
{
    std::vector<QStringList> rows;
    QSqlQuery q = db.select(QString::fromUtf8(kGroupMemberSelect) + where +
                                QStringLiteral(" ORDER BY m.user_company, m.user_tel, m.member_srl"),
                            p);
    while (q.next()) {
        QStringList row{QString()};
        for (int i = 0; i <= 9; ++i)
            row << TrimmedText(q, i);
        QStringList address;
        for (int i = 10; i <= 15; ++i)
            address << q.value(i).toString();
        row << JoinAddress(address);
        rows.push_back(row);
    }
    return rows;
}

} // namespace

std::vector<QStringList> GroupRows(Database& db)
{
    std::vector<QStringList> rows;
    QSqlQuery q = db.select(QStringLiteral(
        R"(SELECT member_group_srl, group_name FROM "member_group" ORDER BY member_group_srl)"));
    while (q.next())
        rows.push_back({TrimmedText(q, 0), TrimmedText(q, 1)});
    return rows;
}

// Group 0 lists the partners without a group, which is also where DeleteGroup puts the members of
// a removed group.
std::vector<QStringList> GroupMemberRows(Database& db, qint64 group)
{
    return groupMembers(db, QStringLiteral(" AND m.user_group = :vgroup"), {{"vgroup", group}});
}

// Both conditions are optional: a level of 0 or less and a blank keyword each drop out, and with
// neither the search returns every partner with a number above 0.
std::vector<QStringList> SearchGroupMembers(Database& db, qint64 level, const QString& keyword)
{
    QString where;
    Params p;
    if (level > 0) {
        where += QStringLiteral(" AND m.user_level = :vlevel");
        p.insert(QStringLiteral("vlevel"), level);
    }
    if (!keyword.trimmed().isEmpty()) {
        where += QStringLiteral(
            R"( AND (m.user_company LIKE :vkeyword ESCAPE '\' OR m.user_name LIKE :vkeyword ESCAPE '\'))");
        // likePattern builds the pattern from the trimmed keyword, and the ESCAPE clause above
        // names the backslash as its escape character; the two have to agree.
        p.insert(QStringLiteral("vkeyword"), Database::likePattern(keyword.trimmed()));
    }
    return groupMembers(db, where, p);
}

// Returns an empty text on success, otherwise the message to show. An existing group without a
// name stops the whole save, while a new row without a name is merely skipped.
QString SaveGroups(Database& db, const QList<GroupEdit>& edits)
{
    for (const GroupEdit& e : edits)
        if (e.name.trimmed().isEmpty() && IntTextOr(e.srl, QStringLiteral("0")) != u"0")
            return QStringLiteral("그룹명을 입력하세요.\r(그룹코드 %1)").arg(e.srl.trimmed());
    Transaction tx(db);
    // The serial is fetched once and counted up here for each insert. With next at 8, the edits
    // (3, "A"), (blank, "B"), (blank, blank), (blank, "C") rename group 3, add B as 8 and C as 9,
    // and pass over the empty row without using up a number.
    qint64 next = db.NextSerial(QStringLiteral("member_group"), QStringLiteral("member_group_srl"));
    for (const GroupEdit& e : edits) {
        const qint64 srl = IntTextOr(e.srl, QStringLiteral("0")).toLongLong();
        if (srl != 0) {
            db.ExecCommand(
                QStringLiteral(
                    R"(UPDATE "member_group" SET group_name = :vname WHERE member_group_srl = :vgroup)"),
                {{"vname", e.name.trimmed()}, {"vgroup", srl}});
        } else if (!e.name.trimmed().isEmpty()) { // a stray empty row is no new group
            db.ExecCommand(
                QStringLiteral(R"(INSERT INTO "member_group" (member_group_srl, group_name, group_type)
                                             VALUES (:vgroup, :vname, 0))"),
                {{"vgroup", next}, {"vname", e.name.trimmed()}});
            ++next;
        }
    }
    tx.commit();
    return {};
}

// Returns false for group 0 alone, which is no real group. True means the statements ran, even if
// no group had that number.
bool DeleteGroup(Database& db, qint64 group)
{
    if (group == 0)
        return false;
    Transaction tx(db);
    // Members are detached in the same transaction as the delete, so no partner is left pointing
    // at a group that is gone.
    db.ExecCommand(QStringLiteral(R"(UPDATE "member" SET user_group = 0 WHERE user_group = :vgroup)"),
                   {{"vgroup", group}});
    db.ExecCommand(QStringLiteral(R"(DELETE FROM "member_group" WHERE member_group_srl = :vgroup)"),
                   {{"vgroup", group}});
    tx.commit();
    return true;
}

// Moving to group 0 takes the partners out of their group. An empty list changes nothing.
void MoveToGroup(Database& db, const QList<qint64>& members, qint64 group)
{
    Transaction tx(db);
    for (qint64 m : members)
        db.ExecCommand(
            QStringLiteral(R"(UPDATE "member" SET user_group = :vgroup WHERE member_srl = :vmembersrl)"),
            {{"vgroup", group}, {"vmembersrl", m}});
    tx.commit();
}

// fromLevel is an inclusive lower bound: 1 leaves out a level numbered 0, while 0 lets it through.
std::vector<QStringList> LevelRows(Database& db, qint64 kind, qint64 fromLevel)
{
    std::vector<QStringList> rows;
    QSqlQuery q = db.select(QStringLiteral(R"(SELECT member_level_srl, name, user_type FROM "member_level"
        WHERE user_type = :vkind AND member_level_srl >= :vlevel ORDER BY member_level_srl, name)"),
                            {{"vkind", kind}, {"vlevel", fromLevel}});
    while (q.next())
        rows.push_back({TrimmedText(q, 0), TrimmedText(q, 1), TrimmedText(q, 2)});
    return rows;
}

// Renames existing levels and adds none, so here every blank name is an error. The update needs
// number and kind together: renaming level 3 of kind 2 must not touch level 3 of kind 1.
QString SaveLevelNames(Database& db, const QList<LevelEdit>& edits)
{
    for (const LevelEdit& e : edits)
        if (e.name.trimmed().isEmpty())
            return QStringLiteral("등급 이름을 입력하세요.\r(등급번호 %1)").arg(e.srl);
    Transaction tx(db);
    for (const LevelEdit& e : edits)
        db.ExecCommand(QStringLiteral(R"(UPDATE "member_level" SET name = :vname
                                         WHERE member_level_srl = :vlevel AND user_type = :vkind)"),
                       {{"vname", e.name.trimmed()}, {"vlevel", e.srl}, {"vkind", e.kind}});
    tx.commit();
    return {};
}

// The blank first cell matches the rows of groupMembers, so the partner number is in cell 1 here
// too. Sorting by level first keeps partners of one level together.
std::vector<QStringList> DiscountMemberRows(Database& db, qint64 group)
{
    std::vector<QStringList> rows;
    QSqlQuery q =
        db.select(QStringLiteral(R"(SELECT m.member_srl, m.user_company, m.user_tel, COALESCE(l.name, '')
          FROM "member" m
          LEFT JOIN "member_level" l ON l.member_level_srl = m.user_level AND l.user_type = m.user_type
         WHERE m.user_group = :vgroup ORDER BY m.user_level, m.user_company, m.member_srl)"),
                  {{"vgroup", group}});
    while (q.next())
        rows.push_back({QString(), TrimmedText(q, 0), TrimmedText(q, 1), TrimmedText(q, 2), TrimmedText(q, 3)});
    return rows;
}

// The member is tested in the join condition and not in WHERE, so items without a discount for
// this partner are still listed; their missing rate becomes "0".
std::vector<QStringList> DiscountItemRows(Database& db, qint64 menu, qint64 member)
{
    std::vector<QStringList> rows;
    if (menu == 0)
        return rows;
    QSqlQuery q = db.select(QStringLiteral(R"(SELECT i.menu_srl, i.menu_item_srl, i.name, d.discount
          FROM "menu_item" i
          LEFT JOIN "menu_item_discount" d ON d.menu_item_srl = i.menu_item_srl AND d.member_srl = :vmembersrl
         WHERE i.menu_srl = :vmenu ORDER BY i.orderlist, i.menu_item_srl)"),
                            {{"vmenu", menu}, {"vmembersrl", member}});
    while (q.next())
        rows.push_back({TrimmedText(q, 0), TrimmedText(q, 1), TrimmedText(q, 2), IntTextOr(TrimmedText(q, 3), QStringLiteral("0"))});
    return rows;
}

// Accepts whole percentages from 0 to 100, and a blank field counts as 0. So " 15 " gives 15 and
// "007" gives 7, while "101", "-5" and "7.5" give no value.
std::optional<int> DiscountRate(const QString& text)
{
    static const QRegularExpression digits(QStringLiteral("^\\d{1,3}$"));
    const QString t = text.trimmed().isEmpty() ? QStringLiteral("0") : text.trimmed();
    if (!digits.match(t).hasMatch())
        return std::nullopt;
    const int v = t.toInt();
    return v <= 100 ? std::optional<int>(v) : std::nullopt;
}

// Gives every listed partner the same rates for one menu, replacing what was stored. Returns -1 on
// success, or the index in edits of the first rate that DiscountRate refuses, so the caller can
// point at that row.
int SaveDiscounts(Database& db, const QList<qint64>& members, qint64 menu, const QList<DiscountEdit>& edits)
{
    for (int i = 0; i < edits.size(); ++i)
        if (!DiscountRate(edits.at(i).rate))
            return i;
    Transaction tx(db);
    for (qint64 member : members) {
        // Old rows are found by menu number or by the item's present menu. The second test also
        // catches a discount stored under another menu number for an item that now belongs here,
        // which would otherwise remain beside the new row. An item missing from edits loses its
        // discount.
        db.ExecCommand(QStringLiteral(R"(DELETE FROM "menu_item_discount" WHERE member_srl = :vmembersrl
                AND (menu_srl = :vmenu OR menu_item_srl IN (SELECT menu_item_srl FROM "menu_item" WHERE menu_srl = :vmenu)))"),
                       {{"vmembersrl", member}, {"vmenu", menu}});
        // Rates of 0 are written as rows too, so 3 partners and 20 edits make 60 inserts. The rate
        // can be dereferenced below because the loop at the top has already turned back any that
        // DiscountRate refuses.
        for (const DiscountEdit& e : edits)
            db.ExecCommand(
                QStringLiteral(
                    R"(INSERT INTO "menu_item_discount" (menu_srl, menu_item_srl, member_srl, discount)
                                             VALUES (:vmenu, :vitem, :vmembersrl, :vrate))"),
                {{"vmenu", menu},
                 {"vitem", e.itemSrl},
                 {"vmembersrl", member},
                 {"vrate", QString::number(*DiscountRate(e.rate))}});
    }
    tx.commit();
    return -1;
}

} // namespace velmora
