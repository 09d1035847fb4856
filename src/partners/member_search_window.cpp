/*
 * Lets the user find a partner by keyword and hands the choice back through chosenSrl and
 * chosenCompany. A keyword given by the caller is searched as soon as the dialog is shown; later
 * searches start with Enter in the keyword box. The select button and a double click both end in
 * btnokClick, which works on the grid's current row.
 */
#include "partners/member_search_window.h"

#include "core/database.h"
#include "core/grid_model.h"
#include "core/station.h"
#include "core/text.h"
#include "partners/partner_lookup.h"
#include "partners/partner_store.h"
#include "ui/grid.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

Tmembersearchf::Tmembersearchf(Station& station, const QString& keyword, QWidget* parent)
    : QDialog(parent), m_station(station), m_member(new GridModel(SearchCol::Count, 1, 0, this))
{
    setWindowTitle(QStringLiteral("거래처 검색"));
    resize(1000, 500);
    SetUpPartnerGrid(*m_member, SearchHeaders(), SearchWidths());

    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("상호,전화번호"), this));
    txtkeyword = new QLineEdit(keyword, this);
    bar->addWidget(txtkeyword, 1);
    btnsearch = new QPushButton(QStringLiteral("조 회"), this);
    btnsearch->hide();
    btnok = new QPushButton(QStringLiteral("선 택"), this);
    btnclose = new QPushButton(QStringLiteral("닫 기"), this);
    // Without this, Enter in the keyword box could also press the select button and close the
    // dialog instead of just searching.
    for (QPushButton* b : {btnsearch, btnok, btnclose}) {
        b->setAutoDefault(false);
        bar->addWidget(b);
    }
    layout->addLayout(bar);
    grdmember = new Grid(m_member, this);
    grdmember->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(grdmember, 1);

    connect(txtkeyword, &QLineEdit::returnPressed, this, &Tmembersearchf::btnsearchClick);
    connect(btnsearch, &QPushButton::clicked, this, &Tmembersearchf::btnsearchClick);
    connect(btnok, &QPushButton::clicked, this, &Tmembersearchf::btnokClick);
    connect(btnclose, &QPushButton::clicked, this, &QDialog::reject);
    connect(grdmember, &Grid::cellDoubleClicked, this, &Tmembersearchf::grdmemberDblClickCell);
}

Tmembersearchf::~Tmembersearchf() = default;

void Tmembersearchf::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_shown)
        FormShow();
}

// Sets m_shown itself, so hiding and showing the dialog again does not repeat the first search. A
// blank keyword starts no query and leaves the grid empty.
void Tmembersearchf::FormShow()
{
    m_shown = true;
    if (!txtkeyword->text().trimmed().isEmpty())
        btnsearchClick();
}

void Tmembersearchf::setCurrentRow(int row)
{
    grdmember->setCurrentCell(MemberCol::Company, row);
}

void Tmembersearchf::btnsearchClick()
{
    ClearGrid(*m_member);
    try {
        m_station.db.EnsureConnected();
        m_member->setDataRows(MemberSearchRows(m_station.db, txtkeyword->text()));
    } catch (const DbError&) {
    }
    // Selects the first hit, so the select button works straight after a search.
    setCurrentRow(1);
}

void Tmembersearchf::btnokClick()
{
    const int row = grdmember->currentGridRow();
    if (row < 1 || m_member->cell(SearchCol::Srl, 1).trimmed().isEmpty())
        return;
    // Both results are stored before accept, so they are ready when the caller sees the dialog
    // close.
    chosenSrl = IntTextOr(m_member->cell(SearchCol::Srl, row), QStringLiteral("0")).toLongLong();
    chosenCompany = m_member->cell(SearchCol::Company, row);
    accept();
}

void Tmembersearchf::grdmemberDblClickCell(int, int row)
{
    // Ignores the header and rows without a partner number. The clicked row must become current
    // before btnokClick, which takes no row of its own.
    if (row < 1 || IntTextOr(m_member->cell(SearchCol::Srl, row), QStringLiteral("0")).toLongLong() == 0)
        return;
    setCurrentRow(row);
    btnokClick();
}

} // namespace velmora
