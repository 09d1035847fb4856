/*
 * Shows one partner's account history of a period in a master grid and the goods lines of the
 * selected row in a detail grid. The radio buttons, the dates and the partner search all lead to
 * rdoallClick, which reloads the master through GridReLoad, selects its last row and has
 * grdmasterClickCell fill the detail. The partner's kind, kept as "1" or "2", goes into both
 * queries. setPartner loads nothing by itself: it belongs before the first show, or rdoallClick
 * has to follow it. A database error during a load is swallowed and leaves the grid concerned
 * cleared.
 */
#include "partners/company_sale_window.h"

#include "core/database.h"
#include "core/grid_model.h"
#include "core/message_dialogs.h"
#include "core/station.h"
#include "core/text.h"
#include "partners/member_search_window.h"
#include "partners/partner_lookup.h"
#include "printing/statement_print_dialog.h"
#include "ui/grid.h"
#include "ui/grid_export_menu.h"
#include "ui/period.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace velmora {

Tcompanysalef::Tcompanysalef(Station& station, QWidget* parent)
    : QDialog(parent), m_station(station), m_master(new GridModel(HistoryCol::Count, 1, 0, this)),
      m_detail(new GridModel(HistoryLineCol::Count, 1, 0, this))
{
    // The constructor assigns the default, so a replacement has to be set after construction and
    // before a search finds several partners.
    execDialog = [](QDialog& d) { return d.exec(); };
    setWindowTitle(QStringLiteral("주문 내역 조회"));
    resize(1150, 700);

    // Thousands formatting for the columns from..to, both included. The test for empty text comes
    // first, so a blank cell stays blank instead of going through the "0" fallback. Only the shown
    // text changes: the cells keep their plain digits for the code that reads them back.
    auto money = [](int col, int, const QString& text, int from, int to) {
        if (col >= from && col <= to && !text.isEmpty())
            return FormatThousands(IntTextOr(text, QStringLiteral("0")));
        return text;
    };
    m_master->setHeaders(HistoryHeaders());
    const QList<int> mw = HistoryWidths();
    for (int c = 0; c < mw.size(); ++c)
        m_master->setColumnWidth(c, mw.at(c));
    // Relies on the column numbers from TotalTab to EndTotalTab being consecutive. A column put
    // between them is right-aligned here and also formatted as money by displayText below.
    for (int c = HistoryCol::TotalTab; c <= HistoryCol::EndTotalTab; ++c)
        m_master->setColumnAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    m_master->canEdit = [](int, int) { return false; };
    m_master->displayText = [money](int col, int row, const QString& text) {
        return money(col, row, text, HistoryCol::TotalTab, HistoryCol::EndTotalTab);
    };
    // The column argument is ignored, so an entire row gets one colour. Sale type "1" is blue
    // whatever its data type; sale type "0" is orange only with data type "2", the payments; other
    // rows keep the default colour.
    m_master->cellColor = [this](int, int row) -> std::optional<QColor> {
        if (m_master->rowIsEmpty(row))
            return std::nullopt;
        const QString saleType = m_master->cell(HistoryCol::SaleType, row);
        if (saleType == u"1")
            return QColor(0xE3, 0xEE, 0xFD);
        if (saleType == u"0" && m_master->cell(HistoryCol::DataType, row) == u"2")
            return QColor(0xFF, 0xF4, 0xE8);
        return std::nullopt;
    };
    m_detail->setHeaders(HistoryLineHeaders());
    const QList<int> dw = HistoryLineWidths();
    for (int c = 0; c < dw.size(); ++c)
        m_detail->setColumnWidth(c, dw.at(c));
    for (int c = HistoryLineCol::StandardPrice; c <= HistoryLineCol::Pieces; ++c)
        m_detail->setColumnAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    m_detail->canEdit = [](int, int) { return false; };
    m_detail->displayText = [money](int col, int row, const QString& text) {
        return money(col, row, text, HistoryLineCol::StandardPrice, HistoryLineCol::Pieces);
    };

    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("거래처"), this));
    txtkeyword = new QLineEdit(this);
    txtkeyword->setMaximumWidth(180);
    bar->addWidget(txtkeyword);
    lblmembersrl = new QLabel(this);
    // Never placed in the layout and hidden: it mirrors the partner number as text, while the
    // queries take the number from m_memberSrl.
    lblmembersrl->hide();
    dtpdate1 = MakeDateEdit(this);
    dtpdate2 = MakeDateEdit(this);
    bar->addWidget(dtpdate1);
    bar->addWidget(new QLabel(QStringLiteral("~"), this));
    bar->addWidget(dtpdate2);
    rdoall = new QRadioButton(QStringLiteral("전체"), this);
    rdoin = new QRadioButton(QStringLiteral("입고 및 출고"), this);
    rdosettlement = new QRadioButton(QStringLiteral("결제 및 수금"), this);
    rdoreturn = new QRadioButton(QStringLiteral("반품"), this);
    rdoall->setChecked(true);
    for (QRadioButton* r : {rdoall, rdoin, rdosettlement, rdoreturn})
        bar->addWidget(r);
    bar->addStretch();
    btnexcel = new QPushButton(QStringLiteral("엑셀변환"), this);
    btnprint = new QPushButton(QStringLiteral("인 쇄"), this);
    btnprint->setEnabled(false); // no printout of the history
    btnclose = new QPushButton(QStringLiteral("닫 기"), this);
    btnstatement = new QPushButton(QStringLiteral("거래명세서"), this);
    for (QPushButton* b : {btnstatement, btnexcel, btnprint, btnclose}) {
        // Push buttons in a dialog are auto-default otherwise, and Enter in txtkeyword would then
        // press one of them besides starting the search.
        b->setAutoDefault(false);
        bar->addWidget(b);
    }
    layout->addLayout(bar);

    auto* masterBox = new QGroupBox(QStringLiteral("거래 내역 및 입금내역"), this);
    auto* ml = new QVBoxLayout(masterBox);
    grdmaster = new Grid(m_master, masterBox);
    grdmaster->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ml->addWidget(grdmaster);
    layout->addWidget(masterBox, 3);
    auto* detailBox = new QGroupBox(QStringLiteral("거래 상세 내역"), this);
    auto* dl = new QVBoxLayout(detailBox);
    grddetail = new Grid(m_detail, detailBox);
    grddetail->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dl->addWidget(grddetail);
    layout->addWidget(detailBox, 2);
    AddExportMenu(grdmaster, grdmaster, station.dialogs, QStringLiteral("주문내역"));
    AddExportMenu(grddetail, grddetail, station.dialogs, QStringLiteral("주문상세내역"));

    // clicked fires on user action only, not on setChecked. FormShow can therefore check rdoall
    // without causing a load, and switching buttons loads once, where toggled would also fire for
    // the button being released.
    for (QRadioButton* r : {rdoall, rdoin, rdosettlement, rdoreturn})
        connect(r, &QRadioButton::clicked, this, &Tcompanysalef::rdoallClick);
    // A typed date counts as soon as it is a whole date, as a picked one does.
    for (QDateEdit* d : {dtpdate1, dtpdate2})
        connect(d, &QDateEdit::dateChanged, this, &Tcompanysalef::dtpdate1CloseUp);
    connect(txtkeyword, &QLineEdit::returnPressed, this, &Tcompanysalef::txtkeywordEnter);
    connect(grdmaster, &Grid::cellClicked, this, &Tcompanysalef::grdmasterClickCell);
    // Fills the detail when the current row moves without a click, as with the arrow keys. The 3
    // has no effect, because grdmasterClickCell ignores its column.
    connect(grdmaster, &Grid::rowChanged, this, [this](int, int row) { grdmasterClickCell(3, row); });
    connect(btnexcel, &QPushButton::clicked, this, [this] {
        ExportGridFile(grdmaster, m_station.dialogs, txtkeyword->text() + QStringLiteral(" 주문내역"), true);
    });
    connect(btnclose, &QPushButton::clicked, this, &Tcompanysalef::btncloseClick);
    connect(btnstatement, &QPushButton::clicked, this, &Tcompanysalef::btnstatementClick);
}

Tcompanysalef::~Tcompanysalef() = default;

// Stores and shows the partner without loading its history. The kind is reduced to two values, so
// " 1 " becomes "1" while "", "2" and "3" all become "2"; later code only has to compare with "1".
void Tcompanysalef::setPartner(qint64 memberSrl, const QString& company, const QString& kind)
{
    m_memberSrl = memberSrl;
    lblmembersrl->setText(QString::number(memberSrl));
    txtkeyword->setText(company);
    m_kind = kind.trimmed() == u"1" ? QStringLiteral("1") : QStringLiteral("2");
}

void Tcompanysalef::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog gets a show event each time it is shown again. The flag keeps the dates and the
    // filter the user chose from being reset to their starting values.
    if (!m_shown)
        FormShow();
}

void Tcompanysalef::FormShow()
{
    m_shown = true;
    const QDate today = ServerToday(m_station.db);
    {
        // Without the blockers each setDate could emit dateChanged and, with m_shown already true,
        // load the list for a half-set period. They end with this block, and the one load follows
        // below.
        const QSignalBlocker b1(dtpdate1), b2(dtpdate2);
        dtpdate1->setDate(today);
        dtpdate2->setDate(today);
    }
    rdoall->setChecked(true);
    rdoallClick();
}

// Turns the chosen button into the data type to load. The numbers don't follow the order of the
// buttons: the second is 0, the third 2 and the fourth 1; rdoall falls through to -1.
int Tcompanysalef::filter() const
{
    if (rdoin->isChecked())
        return 0;
    if (rdosettlement->isChecked())
        return 2;
    if (rdoreturn->isChecked())
        return 1;
    return -1;
}

// Reloads with the current partner, dates and filter, then goes to the last data row. The detail
// is filled by a direct call, so it does not depend on setCurrentCell reporting a row change, for
// instance when the new list ends on the same row number as the old one.
void Tcompanysalef::rdoallClick()
{
    GridReLoad(filter());
    const int last = m_master->lastDataRow();
    grdmaster->setCurrentCell(HistoryCol::Content, last);
    grdmasterClickCell(HistoryCol::Content, last);
    grdmaster->setFocus();
}

void Tcompanysalef::GridReLoad(int dataType)
{
    // Noted on every load, whatever started it, so that dtpdate1CloseUp can tell a new period from
    // the one already listed.
    m_loadedPeriod = {dtpdate1->date(), dtpdate2->date()};
    // Both grids are emptied before the query, so when it throws no rows of the previous partner
    // or period stay under the new heading.
    ClearGrid(*m_master);
    ClearGrid(*m_detail);
    try {
        m_station.db.EnsureConnected();
        m_master->setDataRows(HistoryRows(m_station.db, m_kind == u"1", m_memberSrl, dtpdate1->date(),
                                          dtpdate2->date(), dataType));
    } catch (const DbError&) {
    }
}

void Tcompanysalef::dtpdate1CloseUp()
{
    // A start after the end is taken as a change still in progress. With an end of 5 March, moving
    // the start to 10 March loads nothing; moving the end to 12 March then loads 10 to 12 March.
    if (!m_shown || dtpdate2->date() < dtpdate1->date())
        return;
    if (m_loadedPeriod == qMakePair(dtpdate1->date(), dtpdate2->date()))
        return; // the list already shows this period
    rdoallClick();
}

// Looks the typed company up: no hit gives a message, one hit is loaded at once, and several open
// the search window. In the cases without a choice the present partner and list stay as they are.
void Tcompanysalef::txtkeywordEnter()
{
    const QString text = txtkeyword->text().trimmed();
    if (text.isEmpty())
        return;
    QList<PartnerHit> hits;
    try {
        m_station.db.EnsureConnected();
        hits = FindPartnersByCompany(m_station.db, text);
    } catch (const DbError&) {
        return;
    }
    if (hits.isEmpty()) {
        m_station.dialogs.ShowMessageDialog(QStringLiteral("거래처 조회"), 1,
                                            QStringLiteral("조회하신 거래처가 없습니다."));
        return;
    }
    if (hits.size() == 1) {
        // The history reads the ledger of the chosen partner's own kind.
        setPartner(hits.first().memberSrl, hits.first().company, QString::number(hits.first().userType));
        rdoallClick();
        return;
    }
    Tmembersearchf search(m_station, text, this);
    execDialog(search);
    if (search.chosenSrl > 0) {
        // The search window hands over a number and a company, but the history also needs the
        // kind, so it is looked up here. The 2, a customer, stays in place when the lookup throws.
        qint64 kind = 2;
        try {
            kind = PartnerKind(m_station.db, search.chosenSrl);
        } catch (const DbError&) {
        }
        setPartner(search.chosenSrl, search.chosenCompany, QString::number(kind));
        rdoallClick();
    }
}

// Clears the detail before any test, so a row without goods lines shows an empty grid and not the
// lines of the row before it.
void Tcompanysalef::grdmasterClickCell(int, int row)
{
    ClearGrid(*m_detail);
    if (!m_master->isDataRow(row))
        return;
    const QString regdate = m_master->cell(HistoryCol::Regdate, row).trimmed();
    const qint64 saleNo =
        IntTextOr(m_master->cell(HistoryCol::SaleNo, row), QStringLiteral("0")).toLongLong();
    // The lines are looked up by date and sale number together, so both must be present. Payment
    // rows, data type "2", are left out as well.
    if (regdate.isEmpty() || saleNo == 0 || m_master->cell(HistoryCol::DataType, row) == u"2")
        return;
    try {
        m_station.db.EnsureConnected();
        m_detail->setDataRows(HistoryLines(m_station.db, m_kind == u"1", regdate, saleNo));
    } catch (const DbError&) {
    }
}

// Prints for customers only, and only for a delivery or return: a supplier, a payment row or a
// current row that holds no data ends the click without a message.
void Tcompanysalef::btnstatementClick()
{
    const int row = grdmaster->currentGridRow();
    if (m_kind == u"1" || !m_master->isDataRow(row) || m_master->cell(HistoryCol::DataType, row) == u"2")
        return;
    PrintTradeStatement(m_station, m_master->cell(HistoryCol::Regdate, row),
                        TextToInt64(m_master->cell(HistoryCol::SaleNo, row)), this);
}

// After this button partnerSrl() returns 0. Escape goes to reject directly and leaves the partner
// number set, so a caller can't take a nonzero number as a sign that the window is still open.
void Tcompanysalef::btncloseClick()
{
    m_memberSrl = 0;
    lblmembersrl->clear();
    reject();
}

} // namespace velmora
