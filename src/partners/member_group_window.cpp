/*
 * Runs the dialog that names partner groups in the left grid and moves the ticked partners of the
 * right grid into another group. The right grid is filled by a click on a group or by a level and
 * keyword search, and m_mode remembers which, so a save or a move can repeat that query. Handlers
 * set m_mode before they call fillMembers, which reads it to place the keyboard focus. Typed group
 * names stay in the grid until btngroupokClick saves them, while a confirmed deletion and a move
 * go to the database at once. A database error ends the current step and leaves the dialog open.
 */
#include "partners/member_group_window.h"

#include "core/database.h"
#include "core/grid_model.h"
#include "core/message_dialogs.h"
#include "core/station.h"
#include "core/text.h"
#include "core/wire_text.h"
#include "partners/partner_groups.h"
#include "partners/partner_store.h"
#include "ui/choice_combo.h"
#include "ui/grid.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

Tmembergroupf::Tmembergroupf(Station& station, QWidget* parent)
    : QDialog(parent), m_station(station), m_group(new GridModel(2, 1, 0, this)),
      m_member(new GridModel(GroupMemberCol::Count, 1, 0, this))
{
    setWindowTitle(QStringLiteral("거래처 그룹 관리"));
    resize(1150, 620);
    m_group->setHeaders({QStringLiteral("그룹코드"), QStringLiteral("그룹명")});
    // Zero width keeps the group code out of sight, but the cell still holds it: the click, save
    // and delete handlers read the code from column 0.
    m_group->setColumnWidth(0, 0);
    m_group->setColumnWidth(1, 210);
    // Group 0 keeps its name.
    m_group->canEdit = [](int col, int row) { return col == 1 && row > 1; };
    m_member->setHeaders({QStringLiteral("선 택"), QStringLiteral("거래처번호"), QStringLiteral("거래처상호"),
                          QStringLiteral("전화번호"), QStringLiteral("핸드폰번호"), QStringLiteral("이 름"),
                          QStringLiteral("사업자번호"), QStringLiteral("그룹코드"), QStringLiteral("그룹명"),
                          QStringLiteral("등 급"), QStringLiteral("미수금액"), QStringLiteral("주 소")});
    // One width per header, in the same order. The partner number and group code get 0;
    // btnchangeokClick still takes the partner number from its cell.
    const QList<int> widths{40, 0, 200, 100, 100, 80, 90, 0, 120, 160, 70, 300};
    for (int c = 0; c < widths.size(); ++c)
        m_member->setColumnWidth(c, widths.at(c));
    m_member->setColumnAlignment(GroupMemberCol::Hp, Qt::AlignCenter);
    m_member->setColumnAlignment(GroupMemberCol::Income, Qt::AlignCenter);
    m_member->setColumnAlignment(GroupMemberCol::TotalTab, Qt::AlignRight | Qt::AlignVCenter);
    m_member->setCheckColumn(GroupMemberCol::Check);
    m_member->canEdit = [](int, int) { return false; };

    auto* layout = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    grdgroup = new Grid(m_group, this);
    grdgroup->setFixedWidth(240);
    grdgroup->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::AnyKeyPressed);
    body->addWidget(grdgroup);
    auto* right = new QVBoxLayout;
    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("등급"), this));
    cbxlevel = new QComboBox(this);
    cbxlevel->setMinimumWidth(140);
    bar->addWidget(cbxlevel);
    txtkeyword = new QLineEdit(this);
    bar->addWidget(txtkeyword);
    btnsearch = new QPushButton(QStringLiteral("조 회"), this);
    bar->addWidget(btnsearch);
    bar->addStretch();
    right->addLayout(bar);
    grdmember = new Grid(m_member, this);
    right->addWidget(grdmember, 1);
    body->addLayout(right, 1);
    layout->addLayout(body, 1);

    auto* bottom = new QHBoxLayout;
    btngroupok = new QPushButton(QStringLiteral("그룹 입력"), this);
    btngroupdel = new QPushButton(QStringLiteral("그룹 삭제"), this);
    bottom->addWidget(btngroupok);
    bottom->addWidget(btngroupdel);
    bottom->addStretch();
    bottom->addWidget(new QLabel(QStringLiteral("선택한 거래처를"), this));
    cbxgroup = new QComboBox(this);
    cbxgroup->setMinimumWidth(190);
    bottom->addWidget(cbxgroup);
    btnchangeok = new QPushButton(QStringLiteral("그룹으로 변경"), this);
    btnclose = new QPushButton(QStringLiteral("닫 기"), this);
    bottom->addWidget(btnchangeok);
    bottom->addWidget(btnclose);
    layout->addLayout(bottom);

    // With auto-default on, Enter in the keyword box would also press one of these buttons, on top
    // of the search that returnPressed starts.
    for (QPushButton* b : {btnsearch, btngroupok, btngroupdel, btnchangeok, btnclose})
        b->setAutoDefault(false);
    connect(btnsearch, &QPushButton::clicked, this, &Tmembergroupf::btnsearchClick);
    connect(txtkeyword, &QLineEdit::returnPressed, this, &Tmembergroupf::btnsearchClick);
    connect(grdgroup, &Grid::cellClicked, this, &Tmembergroupf::grdgroupClickCell);
    connect(btngroupok, &QPushButton::clicked, this, &Tmembergroupf::btngroupokClick);
    connect(btngroupdel, &QPushButton::clicked, this, &Tmembergroupf::btngroupdelClick);
    connect(btnchangeok, &QPushButton::clicked, this, &Tmembergroupf::btnchangeokClick);
    connect(btnclose, &QPushButton::clicked, this, &QDialog::reject);

    // The level box filters by the customer levels (its number column is the condition).
    QList<Choice> levels{{QString(), QStringLiteral("==전체==")}};
    // If the levels cannot be read, the box still offers its first entry, whose empty value
    // becomes level 0 in the searches.
    try {
        m_station.db.EnsureConnected();
        levels += LevelChoices(m_station.db, 2);
    } catch (const DbError&) {
    }
    FillChoices(cbxlevel, levels);
    GroupReload();
}

Tmembergroupf::~Tmembergroupf() = default;

void Tmembergroupf::keyPressEvent(QKeyEvent* event)
{
    // Enter is taken over while the group grid itself has the focus; other keys, and Enter
    // elsewhere, keep the normal dialog handling.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && grdgroup->hasFocus()) {
        grdgroupEnterKey();
        return;
    }
    QDialog::keyPressEvent(event);
}

int Tmembergroupf::currentGroupRow() const
{
    return grdgroup->currentGridRow();
}

void Tmembergroupf::setCurrentGroupRow(int row)
{
    grdgroup->setCurrentCell(1, row);
}

// Refills the group grid and the target box from one query, so both show the same groups. Names
// typed but not saved are lost here, and after a database error the grid stays empty and the box
// keeps just its blank entry.
void Tmembergroupf::GroupReload()
{
    ClearGrid(*m_group);
    // The blank first entry means that no target is chosen; btnchangeokClick stops on it.
    QList<Choice> targets{{QString(), QString()}};
    try {
        m_station.db.EnsureConnected();
        const auto rows = GroupRows(m_station.db);
        m_group->setDataRows(rows);
        for (const QStringList& r : rows)
            targets.append({r.at(0), r.at(1)});
    } catch (const DbError&) {
    }
    FillChoices(cbxgroup, targets);
}

void Tmembergroupf::fillMembers(const std::vector<QStringList>& rows)
{
    ClearGrid(*m_member);
    m_member->setDataRows(rows);
    // A search hands the keyboard to its result; a group click leaves it on the groups,
    // where Enter moves down and adds the next group.
    if (m_mode == SearchMode::Search)
        grdmember->setFocus();
}

void Tmembergroupf::btnsearchClick()
{
    m_mode = SearchMode::Search;
    // Cleared before the query, so a failed search leaves an empty list and not the partners of
    // the previous one.
    ClearGrid(*m_member);
    try {
        m_station.db.EnsureConnected();
        fillMembers(SearchGroupMembers(m_station.db,
                                       IntTextOr(ChosenValue(cbxlevel), QStringLiteral("0")).toLongLong(),
                                       txtkeyword->text()));
    } catch (const DbError&) {
    }
}

void Tmembergroupf::grdgroupClickCell(int, int row)
{
    // Skips the header and rows without a code, such as one just added by Enter and not saved yet.
    if (row < 1 || m_group->cell(0, row).trimmed().isEmpty())
        return;
    m_mode = SearchMode::Group;
    m_shownGroup = IntTextOr(m_group->cell(0, row), QStringLiteral("0")).toLongLong();
    ClearGrid(*m_member);
    // The list now shows a whole group, so the search conditions are reset to match. Changing
    // these boxes starts no search, because only Enter in the keyword box and the search button
    // are connected to it.
    cbxlevel->setCurrentIndex(0);
    txtkeyword->clear();
    try {
        m_station.db.EnsureConnected();
        fillMembers(GroupMemberRows(m_station.db, m_shownGroup));
    } catch (const DbError&) {
    }
}

void Tmembergroupf::grdgroupEnterKey()
{
    const int row = currentGroupRow();
    if (row < 1)
        return;
    // On the last row Enter adds a row and goes there; above it Enter just moves down. With 5 as
    // the last row, Enter on 3 goes to 4, and Enter on 5 appends first.
    if (row == m_group->lastDataRow()) {
        const int added = m_group->appendRow();
        setCurrentGroupRow(added);
    } else {
        setCurrentGroupRow(row + 1);
    }
}

// Repeats the query behind the current list; with mode None nothing has been listed and nothing
// happens. A search is repeated with what the level and keyword boxes hold now, not with their
// values at the time of the search. The query runs before fillMembers clears the grid, so a
// database error leaves the old rows in place.
void Tmembergroupf::refreshMembers()
{
    try {
        m_station.db.EnsureConnected();
        if (m_mode == SearchMode::Group)
            fillMembers(GroupMemberRows(m_station.db, m_shownGroup));
        else if (m_mode == SearchMode::Search)
            fillMembers(SearchGroupMembers(m_station.db,
                                           IntTextOr(ChosenValue(cbxlevel), QStringLiteral("0")).toLongLong(),
                                           txtkeyword->text()));
    } catch (const DbError&) {
    }
}

void Tmembergroupf::btngroupokClick()
{
    // Taken before GroupReload, which clears the grid.
    const int current = currentGroupRow();
    QList<GroupEdit> edits;
    // Starts at 2 because row 1 is group 0, whose name is fixed. Rows added by Enter go along with
    // an empty code.
    for (int r = 2; r <= m_group->lastDataRow(); ++r)
        edits.append({m_group->cell(0, r), m_group->cell(1, r)});
    // Group names go to the PDAs.
    for (const GroupEdit& e : std::as_const(edits))
        if (const QString p = WireTextProblem(QStringLiteral("그룹명"), e.name); !p.isEmpty()) {
            m_station.dialogs.ShowMessageDialog(QStringLiteral("그룹 저장"), 3, p);
            return;
        }
    try {
        m_station.db.EnsureConnected();
        const QString refused = SaveGroups(m_station.db, edits);
        if (!refused.isEmpty()) {
            m_station.dialogs.ShowMessageDialog(QStringLiteral("거래처 그룹 관리"), 2, refused);
            return;
        }
    } catch (const DbError&) {
        return;
    }
    GroupReload();
    // The row is found again by position, not by code: row 3 of 5 is selected and listed again as
    // row 3. If the reloaded grid is too short for it, the member list is just refreshed.
    if (m_mode == SearchMode::Group && current >= 1 && current <= m_group->lastDataRow()) {
        setCurrentGroupRow(current);
        grdgroupClickCell(1, current);
    } else {
        refreshMembers();
    }
    if (groupsChanged)
        groupsChanged();
}

void Tmembergroupf::btngroupdelClick()
{
    const int row = currentGroupRow();
    // Covers the header, no selection and group 0, which takes in the partners of deleted groups
    // and so must stay.
    if (row <= 1)
        return;
    const qint64 group = IntTextOr(m_group->cell(0, row), QStringLiteral("0")).toLongLong();
    if (m_station.dialogs.ShowMessageDialog(
            QStringLiteral("거래처 그룹 삭제"), 4,
            QStringLiteral("그룹을 삭제하시면 해당 그룹에 소속된 거래처는\r그룹 미설정 그룹으로 자동 "
                           "전환됩니다!\r그룹을 "
                           "삭제하시겠습니까?")) != 1)
        return;
    try {
        m_station.db.EnsureConnected();
        // An unsaved row has an empty code, read as 0, so there is nothing to delete in the
        // database and the row is just dropped from the grid. For a stored group the row goes only
        // after DeleteGroup succeeds.
        if (group != 0 && !DeleteGroup(m_station.db, group))
            return;
    } catch (const DbError&) {
        return;
    }
    RemoveGridRow(*m_group, row);
    ClearGrid(*m_member);
    if (groupsChanged)
        groupsChanged();
}

void Tmembergroupf::btnchangeokClick()
{
    const QString target = ChosenValue(cbxgroup);
    // Tests for empty text and not for zero, so a target with code 0 is accepted and partners can
    // be moved back to group 0.
    if (target.trimmed().isEmpty())
        return; // no target group chosen: nothing to move to
    QList<qint64> members;
    for (int r = m_member->firstDataRow(); r <= m_member->lastDataRow(); ++r)
        if (m_member->isChecked(GroupMemberCol::Check, r)) {
            const qint64 srl =
                IntTextOr(m_member->cell(GroupMemberCol::Srl, r), QStringLiteral("0")).toLongLong();
            // A ticked row with a blank or unreadable partner number yields 0 and is left out.
            if (srl > 0)
                members.append(srl);
        }
    try {
        m_station.db.EnsureConnected();
        MoveToGroup(m_station.db, members, target.toLongLong());
    } catch (const DbError&) {
        return;
    }
    // Listing again drops partners that no longer belong to the shown group.
    refreshMembers();
}

} // namespace velmora
