/*
 * Shows the trading partners in a grid, with filters above it, and opens the windows that work on
 * one partner. Both the button row and the right-click popup end in the same handlers, which take
 * their partner from the grid's current row, so a row has to be made current before a handler
 * runs. The handlers run child windows modally through execDialog and read editOutcome afterwards
 * to decide whether to drop a row, refresh it or reload the list. Reloads go through search(),
 * which tries to keep the same partner current. A partner number of 0 stands for a row without a
 * partner throughout.
 */
#include "partners/member_window.h"

#include "core/database.h"
#include "core/grid_model.h"
#include "core/message_dialogs.h"
#include "core/station.h"
#include "core/text.h"
#include "orders/sale_form_window.h"
#include "partners/company_sale_window.h"
#include "partners/discount_window.h"
#include "partners/level_form_window.h"
#include "partners/member_form_window.h"
#include "partners/member_group_window.h"
#include "partners/partner_ledger_window.h"
#include "partners/partner_store.h"
#include "partners/payment_form_window.h"
#include "reports/receivable_window.h"
#include "ui/choice_combo.h"
#include "ui/enter_key.h"
#include "ui/grid.h"
#include "ui/grid_export_menu.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace velmora {

namespace {

// The combo is created empty; FormShow fills it when the window is first shown. The parent owns
// it, so nothing here deletes it.
QComboBox* filterBox(QWidget* parent, int width)
{
    auto* box = new QComboBox(parent);
    box->setMinimumWidth(width);
    return box;
}

} // namespace

Tmemberf::Tmemberf(Station& station, OrderBoardListener& board, QWidget* parent)
    : QDialog(parent), m_station(station), m_board(board),
      m_member(new GridModel(MemberCol::Count, 1, 0, this))
{
    // QDialog::exec blocks until the window closes. The handlers depend on that: they read
    // editOutcome on the line after the call, and the dialogs they pass are local variables. A
    // replacement has to finish its work with the dialog before it returns.
    execDialog = [](QDialog& d) { return d.exec(); };
    setWindowTitle(QStringLiteral("거래처관리"));
    resize(1200, 700);

    SetUpPartnerGrid(*m_member, MemberHeaders(), MemberWidths());
    for (int c : {int(MemberCol::DiscountCheck), int(MemberCol::RegType)})
        m_member->setColumnAlignment(c, Qt::AlignCenter);
    // Sunday and the six columns after it are centred by position, so the seven have to stay next
    // to each other in MemberCol.
    for (int c = MemberCol::Sunday; c <= MemberCol::Sunday + 6; ++c)
        m_member->setColumnAlignment(c, Qt::AlignCenter);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QFrame(this);
    top->setFrameShape(QFrame::StyledPanel);
    // Filters and search on one row, the buttons on the next: one row of both is wider
    // than a 1366-pixel screen.
    auto* rows = new QVBoxLayout(top);
    rows->setContentsMargins(6, 4, 6, 4);
    auto* bar = new QHBoxLayout;
    rows->addLayout(bar);
    bar->addWidget(new QLabel(QStringLiteral("등급"), top));
    cbxlevel = filterBox(top, 160);
    bar->addWidget(cbxlevel);
    bar->addWidget(new QLabel(QStringLiteral("거래처구분"), top));
    cbxkind = filterBox(top, 90);
    bar->addWidget(cbxkind);
    bar->addWidget(new QLabel(QStringLiteral("승인구분"), top));
    cbxallow = filterBox(top, 70);
    bar->addWidget(cbxallow);
    bar->addWidget(new QLabel(QStringLiteral("최종단가"), top));
    cbxfactory = filterBox(top, 80);
    bar->addWidget(cbxfactory);
    txtkeyword = new QLineEdit(top);
    txtkeyword->setPlaceholderText(QStringLiteral("상호, 이름, 전화번호"));
    txtkeyword->setMinimumWidth(180);
    // The stretch factor of 1 gives the spare width of the row to the keyword field; the combos
    // keep the width they need.
    bar->addWidget(txtkeyword, 1);
    btnsearch = new QPushButton(QStringLiteral("Refresh"), top);
    bar->addWidget(btnsearch);
    auto* buttons = new QHBoxLayout;
    rows->addLayout(buttons);
    btninsert = new QPushButton(QStringLiteral("등 록"), top);
    btnupdate = new QPushButton(QStringLiteral("수 정"), top);
    btnpayment = new QPushButton(QStringLiteral("결제/수금"), top);
    btnlevel = new QPushButton(QStringLiteral("등급관리"), top);
    btngroup = new QPushButton(QStringLiteral("거래처그룹관리"), top);
    btndiscount = new QPushButton(QStringLiteral("할인율관리"), top);
    btnorder = new QPushButton(QStringLiteral("주문 입력"), top);
    btnclose = new QPushButton(QStringLiteral("닫 기"), top);
    btnledger = new QPushButton(QStringLiteral("거래처원장"), top);
    btnreceivable = new QPushButton(QStringLiteral("미수금현황"), top);
    btnwaiting = new QPushButton(QStringLiteral("가입대기"), top);
    btnapprove = new QPushButton(QStringLiteral("선택 승인"), top);
    btnremove = new QPushButton(QStringLiteral("선택 삭제"), top);
    for (QPushButton* b : {btninsert, btnupdate, btnpayment, btnlevel, btngroup, btndiscount, btnorder,
                           btnledger, btnreceivable, btnwaiting, btnapprove, btnremove})
        buttons->addWidget(b);
    // The stretch sits between the action buttons and the close button, which pushes the latter to
    // the right edge.
    buttons->addStretch();
    buttons->addWidget(btnclose);
    layout->addWidget(top);

    grdmember = new Grid(m_member, this);
    grdmember->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Several sign-ups are approved or deleted at once.
    grdmember->setMultiSelect(true);
    QFont bold = grdmember->horizontalHeader()->font();
    bold.setBold(true);
    grdmember->horizontalHeader()->setFont(bold);
    layout->addWidget(grdmember, 1);
    // The rows have their own popup; the export is offered on the header.
    AddExportMenu(grdmember, grdmember->horizontalHeader(), station.dialogs, QStringLiteral("거래처목록"));

    // Qt::Popup makes this frame a top-level window of its own that Qt closes on a click outside
    // it. It is therefore positioned in global coordinates, see grdmemberRightClickCell.
    pnlpopup = new QFrame(this, Qt::Popup);
    pnlpopup->setFrameShape(QFrame::Box);
    // The fixed size matters beyond looks: grdmemberRightClickCell uses this width and height to
    // decide whether the popup must open to the left of or above the pointer.
    pnlpopup->setFixedSize(160, 230);
    auto* pop = new QVBoxLayout(pnlpopup);
    lblpopuptitle = new QLabel(pnlpopup);
    lblpopuptitle->setAlignment(Qt::AlignCenter);
    lblpopuptitle->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; }"));
    pop->addWidget(lblpopuptitle);
    btnpopupupdate = new QPushButton(QStringLiteral("수 정"), pnlpopup);
    btnpopuppayment = new QPushButton(QStringLiteral("결제/수금"), pnlpopup);
    btnpopuporder = new QPushButton(QStringLiteral("주문 입력"), pnlpopup);
    btnpopuphistory = new QPushButton(QStringLiteral("거래내역조회"), pnlpopup);
    btnpopupclose = new QPushButton(QStringLiteral("닫 기"), pnlpopup);
    for (QPushButton* b : {btnpopupupdate, btnpopuppayment, btnpopuporder, btnpopuphistory, btnpopupclose})
        pop->addWidget(b);
    pnlpopup->hide();

    connect(btnsearch, &QPushButton::clicked, this, &Tmemberf::btnsearchClick);
    OnEnter(txtkeyword, [this] { btnsearchClick(); });
    // The activated signal fires when the user picks an entry, not when code sets the index.
    // FormShow and btnwaitingClick can therefore set several combos without starting a search for
    // each, and without btnsearchClick resetting m_waitingOnly.
    for (QComboBox* box : {cbxlevel, cbxkind, cbxallow, cbxfactory})
        connect(box, &QComboBox::activated, this, &Tmemberf::btnsearchClick);
    connect(btninsert, &QPushButton::clicked, this, &Tmemberf::btninsertClick);
    connect(btnupdate, &QPushButton::clicked, this, &Tmemberf::btnupdateClick);
    // The popup's buttons share the slots of the button row. That works because the right click
    // has already made its row the current one.
    connect(btnpopupupdate, &QPushButton::clicked, this, &Tmemberf::btnupdateClick);
    connect(btnpayment, &QPushButton::clicked, this, &Tmemberf::btnpaymentClick);
    connect(btnpopuppayment, &QPushButton::clicked, this, &Tmemberf::btnpaymentClick);
    connect(btnlevel, &QPushButton::clicked, this, &Tmemberf::btnlevelClick);
    connect(btngroup, &QPushButton::clicked, this, &Tmemberf::btngroupClick);
    connect(btndiscount, &QPushButton::clicked, this, &Tmemberf::btndiscountClick);
    connect(btnorder, &QPushButton::clicked, this, &Tmemberf::btnorderClick);
    connect(btnpopuporder, &QPushButton::clicked, this, &Tmemberf::btnorderClick);
    connect(btnpopuphistory, &QPushButton::clicked, this, &Tmemberf::btnhistoryClick);
    connect(btnpopupclose, &QPushButton::clicked, this, &Tmemberf::btnpopupcloseClick);
    connect(btnclose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnledger, &QPushButton::clicked, this, &Tmemberf::btnledgerClick);
    connect(btnreceivable, &QPushButton::clicked, this, &Tmemberf::btnreceivableClick);
    connect(btnwaiting, &QPushButton::clicked, this, &Tmemberf::btnwaitingClick);
    connect(btnapprove, &QPushButton::clicked, this, &Tmemberf::btnapproveClick);
    connect(btnremove, &QPushButton::clicked, this, &Tmemberf::btnremoveClick);
    connect(grdmember, &Grid::cellRightClicked, this, &Tmemberf::grdmemberRightClickCell);
    connect(grdmember, &Grid::cellClicked, this, [this](int, int) { hidePopup(); });
}

Tmemberf::~Tmemberf() = default;

void Tmemberf::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The filters are filled on the first show alone; hiding and showing the window again keeps
    // the filters and the list as they were.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void Tmemberf::FormShow()
{
    // Set here too, so that a direct call of FormShow before the window is visible is not repeated
    // by showEvent, which would reset the filters.
    m_shown = true;
    // The entry for all levels has an empty value and is put in first, so the combo still has a
    // usable choice when the database cannot be read.
    QList<Choice> levels{{QString(), QStringLiteral("==전체거래처==")}};
    try {
        m_station.db.EnsureConnected();
        levels += LevelChoices(m_station.db, 2);
    } catch (const DbError&) {
        // the list below stays empty as well
    }
    FillChoices(cbxlevel, levels);
    FillChoices(cbxkind, {{QStringLiteral("0"), QStringLiteral("전체거래처")},
                          {QStringLiteral("1"), QStringLiteral("입고처")},
                          {QStringLiteral("2"), QStringLiteral("출고처")}});
    // Entry 2 is the one with value "2", so the window opens on the customers (출고처) and not on all
    // partners. It has to be set before btnsearchClick below reads the filters.
    cbxkind->setCurrentIndex(2);
    FillChoices(cbxallow, {{QString(), QString()},
                           {QStringLiteral("Y"), QStringLiteral("승인")},
                           {QStringLiteral("N"), QStringLiteral("거부")}});
    FillChoices(cbxfactory, {{QString(), QString()},
                             {QStringLiteral("N"), QStringLiteral("미적용")},
                             {QStringLiteral("Y"), QStringLiteral("적용")}});
    txtkeyword->clear();
    btnsearchClick();
}

void Tmemberf::btnsearchClick()
{
    // A search the user asks for leaves the waiting sign-ups view. Code that has to stay in that
    // view, such as approving and deleting, calls search() directly instead.
    m_waitingOnly = false;
    search();
}

// Reloads the list from the filters as they stand and m_waitingOnly, then picks the current row
// again. A database error is swallowed here, so callers get no sign of it and the window stays
// usable.
void Tmemberf::search()
{
    hidePopup();
    editOutcome = EditOutcome::None;
    // Row and partner number are both read before ClearGrid empties the model; afterwards there
    // would be nothing left to look up.
    const int remembered = grdmember->currentGridRow() > 0 ? grdmember->currentGridRow() : 1;
    // The partner worked on stays current, wherever the reload puts its row.
    const qint64 rememberedSrl = rowSrl(remembered);
    ClearGrid(*m_member);
    MemberFilter f;
    f.level = ChosenValue(cbxlevel);
    f.kind = IntTextOr(ChosenValue(cbxkind), QStringLiteral("0")).toLongLong();
    f.allow = ChosenValue(cbxallow);
    f.factory = ChosenValue(cbxfactory);
    f.keyword = txtkeyword->text();
    f.waitingOnly = m_waitingOnly;
    try {
        m_station.db.EnsureConnected();
        m_member->setDataRows(MemberRows(m_station.db, f));
    } catch (const DbError&) {
        // the list ends where the error stopped it
    }
    // A keyword serves one search. The next reload, including the one after an approval or a
    // deletion, runs without it unless something was typed again.
    txtkeyword->clear();
    const int again =
        rememberedSrl != 0 ? m_member->findRow({{MemberCol::Srl, QString::number(rememberedSrl)}}) : -1;
    // First choice is the row that now holds the remembered partner, then the old row number if
    // the list still reaches that far, then row 1. With partner 120 on row 5 before: found on row
    // 9 gives 9; gone with 7 rows left gives 5; gone with 3 rows left gives 1.
    setCurrentRow(again > 0 ? again : remembered <= m_member->lastDataRow() ? remembered : 1);
    grdmember->setFocus();
}

// Partner number of a grid row. A cell without a number gives 0, which the callers treat as "no
// partner here"; the placeholder row of an empty list is such a case.
qint64 Tmemberf::rowSrl(int row) const
{
    return IntTextOr(m_member->cell(MemberCol::Srl, row), QStringLiteral("0")).toLongLong();
}

// Rows without a partner number are left out, so a selection of nothing but blank rows gives an
// empty list and the approve and delete handlers stop before asking.
QList<qint64> Tmemberf::selectedSrls() const
{
    QList<qint64> srls;
    for (int row : grdmember->selectedGridRows())
        if (const qint64 srl = rowSrl(row); srl != 0)
            srls.append(srl);
    return srls;
}

// Sets the visible filters to match the waiting sign-ups, so the combos agree with what the list
// shows, and lists them. A keyword already typed still narrows the result, since search() reads it
// as usual.
void Tmemberf::btnwaitingClick()
{
    hidePopup();
    const MemberFilter f = WaitingSignUpsFilter();
    cbxlevel->setCurrentIndex(0);
    cbxfactory->setCurrentIndex(0);
    ChooseValue(cbxkind, QString::number(f.kind));
    ChooseValue(cbxallow, f.allow);
    // Has to be followed by search() and not btnsearchClick(), which would set the flag back to
    // false.
    m_waitingOnly = true;
    search();
    // All rows found start out selected, so approving or deleting right away applies to the whole
    // list; the user can narrow the selection first.
    grdmember->selectAll();
}

// Approves the waiting partners among the selected rows. The question names the number of selected
// partners, while the closing message names the number ApproveWaitingPartners returned; the two
// differ when the selection also held partners that were not waiting.
void Tmemberf::btnapproveClick()
{
    hidePopup();
    const QList<qint64> srls = selectedSrls();
    if (srls.isEmpty())
        return;
    const QString caption = QStringLiteral("가입 승인");
    // An answer of 1 is the only one that goes on; whatever else the dialog returns leaves the
    // data alone.
    if (m_station.dialogs.ShowMessageDialog(
            caption, 4,
            QStringLiteral("선택한 거래처 %1곳 중 가입대기 거래처를 승인하시겠습니까?").arg(srls.size())) !=
        1)
        return;
    try {
        m_station.db.EnsureConnected();
        const int approved = ApproveWaitingPartners(m_station.db, srls);
        m_station.dialogs.ShowMessageDialog(caption, 1, QStringLiteral("%1곳을 승인했습니다.").arg(approved));
    } catch (const DbError& e) {
        m_station.dialogs.ShowMessageDialog(caption, 3, QStringLiteral("승인하지 못했습니다.\r") + e.text());
        // After an error the list is not reloaded, so the selection is still there for another
        // try.
        return;
    }
    // Keeps m_waitingOnly, so someone working through the waiting sign-ups stays in that view.
    search();
}

// Same course as btnapproveClick, but DeleteWaitingPartners may refuse some of the partners. With
// 5 selected and 3 deleted, r.kept of 2 adds the second sentence to the message; with r.kept of 0
// the first stands alone.
void Tmemberf::btnremoveClick()
{
    hidePopup();
    const QList<qint64> srls = selectedSrls();
    if (srls.isEmpty())
        return;
    const QString caption = QStringLiteral("가입대기 삭제");
    if (m_station.dialogs.ShowMessageDialog(
            caption, 7,
            QStringLiteral("선택한 거래처 %1곳 중 거래가 없는 가입대기 거래처를 삭제하시겠습니까?")
                .arg(srls.size())) != 1)
        return;
    try {
        m_station.db.EnsureConnected();
        const WaitingDeleteResult r = DeleteWaitingPartners(m_station.db, srls);
        QString text = QStringLiteral("%1곳을 삭제했습니다.").arg(r.deleted);
        if (r.kept > 0)
            text += QStringLiteral("\r승인되었거나 거래가 있는 %1곳은 남겨 두었습니다.").arg(r.kept);
        m_station.dialogs.ShowMessageDialog(caption, 1, text);
    } catch (const DbError& e) {
        m_station.dialogs.ShowMessageDialog(caption, 3, QStringLiteral("삭제하지 못했습니다.\r") + e.text());
        return;
    }
    search();
}

// Falls back to row 1 when the grid has no current row, so the result can be a row without a
// partner. Handlers therefore check rowSrl() for 0 before they use it.
int Tmemberf::currentRow() const
{
    const int r = grdmember->currentGridRow();
    return r > 0 ? r : 1;
}

void Tmemberf::setCurrentRow(int row)
{
    grdmember->setCurrentCell(MemberCol::Company, row);
}

// Adds one partner to the list without a full reload, so the filters are not applied to it: the
// row appears even if the current search would not have found it. The record is read before the
// grid is touched, so a partner that cannot be read leaves the list unchanged.
void Tmemberf::MemberRowAdd(qint64 memberSrl)
{
    if (memberSrl == 0)
        return;
    try {
        m_station.db.EnsureConnected();
        const auto row = MemberRowOf(m_station.db, memberSrl);
        if (!row)
            return;
        int r = m_member->lastDataRow();
        // The last row is reused only if it is empty and the current row has no partner, as in a
        // list without results. Otherwise a new row is appended, so no listed partner is
        // overwritten.
        if (rowSrl(currentRow()) != 0 || !m_member->rowIsEmpty(r))
            r = m_member->appendRow();
        m_member->setRowCells(r, *row);
        setCurrentRow(m_member->findRow({{MemberCol::Srl, QString::number(memberSrl)}}));
    } catch (const DbError&) {
    }
}

// Rereads one partner in place. A partner that is not in the list is not added, and a record that
// no longer exists leaves its old row standing; removing that row is the job of MemberRowDelete.
void Tmemberf::MemberRowReLoad(qint64 memberSrl)
{
    if (memberSrl == 0)
        return;
    try {
        m_station.db.EnsureConnected();
        const int r = m_member->findRow({{MemberCol::Srl, QString::number(memberSrl)}});
        if (r < 0)
            return;
        if (const auto row = MemberRowOf(m_station.db, memberSrl)) {
            m_member->setRowCells(r, *row);
            setCurrentRow(r);
        }
    } catch (const DbError&) {
    }
}

// Takes the row out of the grid alone and does not touch the database; btnupdateClick calls it
// once the edit window has reported the deletion.
void Tmemberf::MemberRowDelete(qint64 memberSrl)
{
    if (memberSrl == 0)
        return;
    const int r = m_member->findRow({{MemberCol::Srl, QString::number(memberSrl)}});
    if (r >= 0)
        RemoveGridRow(*m_member, r);
}

void Tmemberf::hidePopup()
{
    pnlpopup->hide();
}

void Tmemberf::btninsertClick()
{
    hidePopup();
    // Partner number 0 opens the form without an existing partner. The window passes itself along
    // as well, so the form can reach the public row methods and editOutcome.
    Tmemberformf form(m_station, this, 0, this);
    execDialog(form);
    editOutcome = EditOutcome::None;
}

void Tmemberf::btnupdateClick()
{
    hidePopup();
    const qint64 srl = rowSrl(currentRow());
    if (srl == 0)
        return;
    // Cleared before the form opens, so a value left from an earlier window cannot be taken for
    // this one's result. The number in srl was read beforehand and stays valid even if the current
    // row changes meanwhile.
    editOutcome = EditOutcome::None;
    Tmemberformf form(m_station, this, srl, this);
    execDialog(form);
    if (editOutcome == EditOutcome::Deleted)
        MemberRowDelete(srl);
    else if (editOutcome == EditOutcome::Updated)
        MemberRowReLoad(srl);
}

void Tmemberf::btnpaymentClick()
{
    hidePopup();
    const int row = currentRow();
    const qint64 srl = rowSrl(row);
    if (srl == 0)
        return;
    // User type "1" is passed on as it is; any other content of the cell, a blank one included,
    // counts as "2".
    const QString kind = m_member->cell(MemberCol::UserType, row).trimmed() == u"1" ? QStringLiteral("1")
                                                                                    : QStringLiteral("2");
    editOutcome = EditOutcome::None;
    Tpaymentformf form(m_station, srl, kind, this);
    // The callback merely notes that something was saved. The list is reloaded once after the form
    // closes, however many collections were entered, and that reload goes through btnsearchClick,
    // so it also leaves the waiting sign-ups view.
    form.collectionsSaved = [this] { editOutcome = EditOutcome::CollectionsSaved; };
    execDialog(form);
    if (editOutcome == EditOutcome::CollectionsSaved)
        btnsearchClick();
}

void Tmemberf::btnlevelClick()
{
    hidePopup();
    Tlevelformf form(m_station, 2, this);
    execDialog(form);
}

void Tmemberf::btngroupClick()
{
    hidePopup();
    Tmembergroupf form(m_station, this);
    // The callback is copied when the window opens, so the owner of this window has to set
    // groupsChanged before that.
    form.groupsChanged = groupsChanged;
    execDialog(form);
}

void Tmemberf::btndiscountClick()
{
    hidePopup();
    Tdiscountf form(m_station, this);
    execDialog(form);
}

void Tmemberf::btnorderClick()
{
    hidePopup();
    const int row = currentRow();
    const qint64 srl = rowSrl(row);
    // Order entry is the one handler that tells the user to pick a partner first; the others just
    // return on a row without one.
    if (srl == 0) {
        m_station.dialogs.ShowMessageDialog(QStringLiteral("거래처 선택"), 1,
                                            QStringLiteral("주문입력하실 거래처를 먼저 선택해 주세요."));
        return;
    }
    // Orders are entered for partners of type "2" alone; for another type the click does nothing
    // and gives no message.
    if (m_member->cell(MemberCol::UserType, row).trimmed() != u"2")
        return;
    m_station.ActiveMaster = QStringLiteral("1");
    Tsaleformf form(m_station, m_board, this);
    form.setPartner(srl, m_member->cell(MemberCol::Company, row));
    execDialog(form);
}

void Tmemberf::btnhistoryClick()
{
    const int row = currentRow();
    const qint64 srl = rowSrl(row);
    if (srl == 0)
        return;
    hidePopup();
    Tcompanysalef form(m_station, this);
    form.setPartner(srl, m_member->cell(MemberCol::Company, row), m_member->cell(MemberCol::UserType, row));
    execDialog(form);
}

void Tmemberf::btnledgerClick()
{
    hidePopup();
    const qint64 srl = rowSrl(currentRow());
    if (srl == 0)
        return;
    Tpartnerledgerf form(m_station, srl, this);
    execDialog(form);
}

void Tmemberf::btnreceivableClick()
{
    hidePopup();
    Treceivablef form(m_station, this);
    execDialog(form);
}

void Tmemberf::btnpopupcloseClick()
{
    hidePopup();
    m_popupKind.clear();
}

// Opens the popup for the clicked row. The row is made current first, because the popup's handlers
// ask currentRow() and not the popup which partner is meant. Row 0 is the header, and rows without
// a partner get no popup.
void Tmemberf::grdmemberRightClickCell(int col, int row, const QPoint& globalPos)
{
    if (row < 1)
        return;
    grdmember->setCurrentCell(col, row);
    const qint64 srl = rowSrl(row);
    if (srl == 0)
        return;
    m_popupSrl = srl;
    m_popupKind = m_member->cell(MemberCol::UserType, row);
    lblpopuptitle->setText(m_member->cell(MemberCol::Company, row));
    // The test uses coordinates inside this window, the move uses global ones. With the window at
    // 1200 by 700 and the popup at 160 by 230, a click at x 1100, y 300 is beyond 1040 but not
    // beyond 470, so the popup opens 160 to the left and at the same height.
    const QPoint local = mapFromGlobal(globalPos);
    QPoint at = globalPos;
    if (local.x() > width() - pnlpopup->width())
        at.rx() -= pnlpopup->width();
    if (local.y() > height() - pnlpopup->height())
        at.ry() -= pnlpopup->height();
    pnlpopup->move(at);
    pnlpopup->show();
}

} // namespace velmora
