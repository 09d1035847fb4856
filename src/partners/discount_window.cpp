/*
 * Edits discount rates per partner and subcategory through four linked grids. Choosing a group
 * lists its partners, and the current partner together with the current main category decides
 * which subcategories and rates the item grid shows. Changes of partner or category end in
 * grdmenuClickCell, which reads the rates anew and drops those typed but not saved. btnok1Click
 * writes the shown rates to the current partner or to the ticked ones, then reloads them. Blank
 * cells read as 0, which the code takes to mean that there is no such row.
 */
#include "partners/discount_window.h"

#include "core/database.h"
#include "core/grid_model.h"
#include "core/message_dialogs.h"
#include "core/station.h"
#include "core/text.h"
#include "orders/order_entry.h"
#include "partners/partner_groups.h"
#include "ui/grid.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

namespace {
// Column numbers of the partner grid. The headers and the width list in the constructor follow the
// same order, so a new column has to be added in all three places.
enum : int { MemberCheck = 0, MemberSrl = 1, MemberName = 2, MemberTel = 3, MemberLevel = 4 };

// A blank or non-numeric cell goes through the "0" fallback, so callers test for 0 instead of
// checking first whether the row holds data.
qint64 numberIn(const GridModel& m, int col, int row)
{
    return IntTextOr(m.cell(col, row), QStringLiteral("0")).toLongLong();
}
} // namespace

Tdiscountf::Tdiscountf(Station& station, QWidget* parent)
    : QDialog(parent), m_station(station), m_group(new GridModel(2, 1, 0, this)),
      m_member(new GridModel(5, 1, 0, this)), m_menu(new GridModel(2, 1, 0, this)),
      m_item(new GridModel(DiscountItemCol::Count, 1, 0, this))
{
    setWindowTitle(QStringLiteral("할인율관리"));
    resize(1150, 620);
    m_group->setHeaders({QStringLiteral("그룹코드"), QStringLiteral("그 룹 명")});
    // Width 0 keeps the group code out of sight, but MemberReload still reads it from this column.
    // The zero widths of the other grids serve the same purpose.
    m_group->setColumnWidth(0, 0);
    m_group->setColumnWidth(1, 210);
    m_member->setHeaders({QStringLiteral("선택"), QStringLiteral("거래처코드"), QStringLiteral("거래처명"),
                          QStringLiteral("전화번호"), QStringLiteral("거래처등급")});
    const QList<int> mw{40, 0, 200, 95, 120};
    for (int c = 0; c < mw.size(); ++c)
        m_member->setColumnWidth(c, mw.at(c));
    m_member->setCheckColumn(MemberCheck);
    m_member->canEdit = [](int, int) { return false; };
    m_menu->setHeaders({QStringLiteral("대분류번호"), QStringLiteral("대분류명")});
    m_menu->setColumnWidth(0, 0);
    m_menu->setColumnWidth(1, 255);
    m_item->setHeaders({QStringLiteral("대분류번호"), QStringLiteral("소분류코드"),
                        QStringLiteral("소분류명"), QStringLiteral("할인율")});
    const QList<int> iw{0, 0, 195, 60};
    for (int c = 0; c < iw.size(); ++c)
        m_item->setColumnWidth(c, iw.at(c));
    m_item->setColumnAlignment(DiscountItemCol::Rate, Qt::AlignRight | Qt::AlignVCenter);
    m_item->canEdit = [](int col, int) { return col == DiscountItemCol::Rate; };
    m_group->canEdit = [](int, int) { return false; };
    m_menu->canEdit = [](int, int) { return false; };

    auto* layout = new QVBoxLayout(this);
    auto* page = new QLabel(QStringLiteral("등급별 할인율설정"), this);
    page->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; }"));
    layout->addWidget(page);
    auto* body = new QHBoxLayout;
    grdgroup = new Grid(m_group, this);
    grdgroup->setFixedWidth(240);
    grdmember = new Grid(m_member, this);
    grdmenu = new Grid(m_menu, this);
    grdmenuitem = new Grid(m_item, this);
    grdmenuitem->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                 QAbstractItemView::AnyKeyPressed);
    body->addWidget(grdgroup);
    body->addWidget(grdmember, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(grdmenu, 1);
    right->addWidget(grdmenuitem, 1);
    auto* rightBox = new QWidget(this);
    rightBox->setLayout(right);
    rightBox->setFixedWidth(300);
    body->addWidget(rightBox);
    layout->addLayout(body, 1);
    auto* bottom = new QHBoxLayout;
    chkall = new QCheckBox(QStringLiteral("선택한 거래처 전체"), this);
    bottom->addWidget(chkall);
    bottom->addStretch();
    btnok1 = new QPushButton(QStringLiteral("입 력"), this);
    btnclose = new QPushButton(QStringLiteral("닫 기"), this);
    btnok1->setAutoDefault(false);
    btnclose->setAutoDefault(false);
    bottom->addWidget(btnok1);
    bottom->addWidget(btnclose);
    layout->addLayout(bottom);

    // Data rows are counted from 1 in these grids; row 0 does not select a group.
    connect(grdgroup, &Grid::cellClicked, this, [this](int, int row) {
        if (row > 0)
            MemberReload(row);
    });
    connect(grdmenu, &Grid::rowChanged, this, [this](int, int row) {
        if (row > 0)
            grdmenuClickCell(1, row);
    });
    connect(grdmember, &Grid::rowChanged, this, [this](int, int) { reloadItems(); });
    // A click in the tick column does not reload, so ticking the current partner keeps rates that
    // are typed but not yet saved. Moving to another partner still reloads them through
    // rowChanged.
    connect(grdmember, &Grid::cellClicked, this, [this](int col, int) {
        if (col != MemberCheck)
            reloadItems();
    });
    connect(btnok1, &QPushButton::clicked, this, &Tdiscountf::btnok1Click);
    connect(btnclose, &QPushButton::clicked, this, &QDialog::reject);
    GridReload();
}

Tdiscountf::~Tdiscountf() = default;

void Tdiscountf::setCurrentMember(int row)
{
    grdmember->setCurrentCell(MemberName, row);
}

void Tdiscountf::setCurrentMenu(int row)
{
    grdmenu->setCurrentCell(1, row);
}

// Falls back to row 1 when the grid has no current data row. With an empty partner list that cell
// is blank and the result is 0.
qint64 Tdiscountf::currentMemberSrl() const
{
    const int row = grdmember->currentGridRow() > 0 ? grdmember->currentGridRow() : 1;
    return numberIn(*m_member, MemberSrl, row);
}

// Groups and categories come first, then the partners of the first group, and last the items,
// because an item query needs both a category and a partner.
void Tdiscountf::GridReload()
{
    try {
        m_station.db.EnsureConnected();
        m_group->setDataRows(GroupRows(m_station.db));
        m_menu->setDataRows(MenuRows(m_station.db));
    } catch (const DbError&) {
    }
    MemberReload(1);
    setCurrentMenu(1);
    grdmenuClickCell(1, 1);
}

// A blank group code returns before the grid is cleared, so clicking an empty row keeps the
// partners already listed.
void Tdiscountf::MemberReload(int groupRow)
{
    const QString group = m_group->cell(0, groupRow).trimmed();
    if (group.isEmpty())
        return;
    ClearGrid(*m_member);
    try {
        m_station.db.EnsureConnected();
        m_member->setDataRows(DiscountMemberRows(m_station.db, group.toLongLong()));
    } catch (const DbError&) {
    }
    setCurrentMember(1);
    reloadItems();
}

// Shows the subcategories of one category with the rates of the current partner. The grid is
// emptied first, so it stays empty for a blank category or a failed query, and btnok1Click then
// finds nothing to save.
void Tdiscountf::grdmenuClickCell(int, int row)
{
    ClearGrid(*m_item);
    if (row < 1)
        return;
    const qint64 menu = numberIn(*m_menu, 0, row);
    if (menu == 0)
        return;
    try {
        m_station.db.EnsureConnected();
        m_item->setDataRows(DiscountItemRows(m_station.db, menu, currentMemberSrl()));
    } catch (const DbError&) {
    }
    // Leaves the cursor on the first rate, the only editable column, where any key starts the
    // editor.
    grdmenuitem->setCurrentCell(DiscountItemCol::Rate, 1);
}

void Tdiscountf::reloadItems()
{
    const int row = grdmenu->currentGridRow();
    grdmenuClickCell(1, row > 0 ? row : 1);
}

void Tdiscountf::btnok1Click()
{
    const QString caption = QStringLiteral("할인율 등록");
    // A 0 in the first row stands for an empty grid; the same test is applied to the items below.
    if (numberIn(*m_member, MemberSrl, 1) == 0) {
        m_station.dialogs.ShowMessageDialog(
            caption, 3,
            QStringLiteral("할인율 적용할 거래처가 없습니다!\r거래처를 선택 또는 조회하신 뒤 작업하세요!"));
        return;
    }
    if (numberIn(*m_item, DiscountItemCol::MenuSrl, 1) == 0) {
        m_station.dialogs.ShowMessageDialog(
            caption, 3,
            QStringLiteral("할인율 적용할 소분류가 없습니다!\r다른 대분류를 선택하시거나 대분류에 소분류를 "
                           "먼저 등록하세요!"));
        return;
    }
    QList<qint64> members;
    // With partners 11 and 12 ticked and the cursor on 13, a checked chkall saves to 11 and 12 and
    // leaves 13 out; unchecked, only 13 is saved and the ticks are ignored.
    if (chkall->isChecked()) {
        for (int r = m_member->firstDataRow(); r <= m_member->lastDataRow(); ++r)
            if (m_member->isChecked(MemberCheck, r) && numberIn(*m_member, MemberSrl, r) > 0)
                members.append(numberIn(*m_member, MemberSrl, r));
    } else if (currentMemberSrl() > 0) {
        members.append(currentMemberSrl());
    }
    // Takes every shown row, changed or not, in grid order. That order must be kept, because the
    // index SaveDiscounts returns is turned back into a row below.
    QList<DiscountEdit> edits;
    for (int r = m_item->firstDataRow(); r <= m_item->lastDataRow(); ++r)
        edits.append(
            {numberIn(*m_item, DiscountItemCol::ItemSrl, r), m_item->cell(DiscountItemCol::Rate, r)});
    // Read from the item grid and not from the category grid, so the category belongs to the very
    // rows being saved.
    const qint64 menu = numberIn(*m_item, DiscountItemCol::MenuSrl, 1);
    try {
        m_station.db.EnsureConnected();
        // Negative means no rate was refused; otherwise it is the index of the refused edit. With
        // the first data row at 1, index 2 puts the cursor on row 3, and the typed rates stay for
        // correction.
        const int bad = SaveDiscounts(m_station.db, members, menu, edits);
        if (bad >= 0) {
            m_station.dialogs.ShowMessageDialog(
                caption, 3, QStringLiteral("할인율은 0부터 100 사이의 정수로 입력하세요."));
            grdmenuitem->setCurrentCell(DiscountItemCol::Rate, m_item->firstDataRow() + bad);
            return;
        }
    } catch (const DbError&) {
        return;
    }
    reloadItems();
}

} // namespace velmora
