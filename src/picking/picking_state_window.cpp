/*
 * Shows the orders in picking on a large modal board and lets staff reorder, cancel or confirm the
 * selected one. The constructor builds the grid and registers with the desk, showEvent raises the
 * station's open flag and loads the rows, and done takes both back. Rows come from
 * PickingStateRows through PickingState, while PickingFixOK changes a single cell between reloads.
 * Each button reads the order's regdate and sale number from the grid and leaves the final check
 * to the database routine, since the board may be out of date. Texts are announced to the desk
 * after the change has returned.
 */
#include "picking/picking_state_window.h"

#include "core/grid_model.h"
#include "core/message_dialogs.h"
#include "core/station.h"
#include "core/text.h"
#include "picking/picking_desk.h"
#include "picking/picking_send.h"
#include "ui/grid.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

// A fixed-width Korean face like the one the board was drawn for, read from across a room.
QFont boardFont()
{
    // Takes the first of the wanted faces that is installed; with none of them the application's
    // default family remains.
    const QStringList installed = QFontDatabase::families(QFontDatabase::Korean);
    QFont f;
    for (const char* wanted :
         {"NanumGothicCoding", "NanumGothic", "Noto Sans Mono CJK KR", "Noto Sans CJK KR"}) {
        if (installed.contains(QString::fromLatin1(wanted), Qt::CaseInsensitive)) {
            f.setFamily(QString::fromLatin1(wanted));
            break;
        }
    }
    f.setPixelSize(44); // 35 points on a 96-dot screen, inside a 48-pixel row
    f.setBold(true);
    return f;
}

} // namespace

Tpickingstatef::Tpickingstatef(PickingDesk& desk, QWidget* parent)
    : QDialog(parent), m_desk(desk), guarded(desk.station().dialogs),
      m_model(new GridModel(PickingCol::Count, 1, 0, this))
{
    setWindowTitle(QStringLiteral("PICKING 현황"));
    // No title-bar buttons: the board closes with its own button or Escape.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // 720 high rather than 730: with its title bar it stays within a 1366×768 screen.
    setFixedSize(1008, 720);
    setModal(true);

    m_model->setHeaders(PickingStateHeaders());
    // The widths add up to 985, which fits the 996 pixels left of 1008 after the two 6-pixel
    // margins.
    const QList<int> widths = PickingStateWidths();
    for (int c = 0; c < widths.size(); ++c)
        m_model->setColumnWidth(c, widths.at(c));
    for (int c : {PickingCol::Position, PickingCol::MemberSrl, PickingCol::Slash})
        m_model->setColumnAlignment(c, Qt::AlignCenter);
    m_model->setColumnAlignment(PickingCol::Company, Qt::AlignLeft | Qt::AlignVCenter);
    // Picked is set to the right and Lines to the left of the centred slash, so the three cells
    // read as one figure such as 2 / 5.
    m_model->setColumnAlignment(PickingCol::Picked, Qt::AlignRight | Qt::AlignVCenter);
    m_model->setColumnAlignment(PickingCol::Lines, Qt::AlignLeft | Qt::AlignVCenter);
    m_model->canEdit = [](int, int) { return false; };

    auto* top = new QHBoxLayout;
    txtchangeno1 = new QLineEdit;
    txtchangeno1->setReadOnly(true);
    txtchangeno2 = new QLineEdit;
    // The validator lets 0 through; btnchangenoClick treats it as no entry.
    txtchangeno2->setValidator(new QIntValidator(0, 99999, txtchangeno2));
    for (QLineEdit* e : {txtchangeno1, txtchangeno2}) {
        e->setFixedWidth(70);
        e->setAlignment(Qt::AlignRight);
    }
    btnchangeno = new QPushButton(QStringLiteral("피킹순서변경"));
    btncancelpicking = new QPushButton(QStringLiteral("피킹 취소"));
    btnpickingok = new QPushButton(QStringLiteral("피킹 완료"));
    btnclose = new QPushButton(QStringLiteral("닫 기"));
    top->addWidget(new QLabel(QStringLiteral("피킹번호")));
    top->addWidget(txtchangeno1);
    top->addSpacing(12);
    top->addWidget(new QLabel(QStringLiteral("피킹순서변경")));
    top->addWidget(txtchangeno2);
    top->addWidget(btnchangeno);
    top->addSpacing(12);
    top->addWidget(btncancelpicking);
    top->addWidget(btnpickingok);
    top->addStretch();
    top->addWidget(btnclose);
    for (QPushButton* b : {btnchangeno, btncancelpicking, btnpickingok, btnclose})
        b->setMinimumHeight(34);

    grdpickingstate = new Grid(m_model);
    grdpickingstate->setObjectName(QStringLiteral("grdpickingstate"));
    grdpickingstate->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdpickingstate->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdpickingstate->setShowGrid(true);
    grdpickingstate->setFont(boardFont());
    grdpickingstate->verticalHeader()->setDefaultSectionSize(48);
    QFont headerFont = grdpickingstate->horizontalHeader()->font();
    headerFont.setPixelSize(16); // 12 points
    headerFont.setBold(true);
    grdpickingstate->horizontalHeader()->setFont(headerFont);
    grdpickingstate->horizontalHeader()->setFixedHeight(21);
    grdpickingstate->setStyleSheet(QStringLiteral(
        "QTableView#grdpickingstate { background-color: black; color: yellow; gridline-color: #404040;"
        " selection-background-color: yellow; selection-color: black; }"
        "QHeaderView::section { background-color: #202020; color: white; border: 1px solid #404040; }"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(top);
    layout->addWidget(grdpickingstate, 1);

    connect(grdpickingstate, &Grid::cellClicked, this, &Tpickingstatef::grdpickingstateClickCell);
    // A change of the current row, not just a click, must fill the position field too, or it would
    // show another order than the one the buttons act on.
    connect(grdpickingstate, &Grid::rowChanged, this,
            [this](int, int row) { grdpickingstateClickCell(PickingCol::Company, row); });
    connect(btnchangeno, &QPushButton::clicked, this, &Tpickingstatef::btnchangenoClick);
    connect(btncancelpicking, &QPushButton::clicked, this, &Tpickingstatef::btncancelpickingClick);
    connect(btnpickingok, &QPushButton::clicked, this, &Tpickingstatef::btnpickingokClick);
    connect(btnclose, &QPushButton::clicked, this, &Tpickingstatef::btncloseClick);

    // Registered before the window is shown, but the desk's boardOpen stays false until showEvent
    // sets the flag.
    m_desk.attachBoard(this);
}

Tpickingstatef::~Tpickingstatef()
{
    // Clears the registration only if it is still this window's, so a board attached later is not
    // cut off. This also covers a window destroyed without passing through done, where the desk
    // would keep a dangling pointer.
    if (m_desk.board() == this)
        m_desk.attachBoard(nullptr);
}

void Tpickingstatef::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // This sets the flag but does not attach the board again. After done has detached it, a new
    // window is needed to receive the desk's news.
    m_desk.station().PickingBoardOpen = QStringLiteral("1");
    PickingState();
}

// Closing by button and by Escape both end here, through accept and reject, so the flag and the
// registration are reset on either path.
void Tpickingstatef::done(int result)
{
    m_desk.station().PickingBoardOpen = QStringLiteral("0");
    if (m_desk.board() == this)
        m_desk.attachBoard(nullptr);
    QDialog::done(result);
}

int Tpickingstatef::selectedRow() const
{
    const int row = grdpickingstate->currentGridRow();
    // Without a current data row this falls back to the first one, so a button pressed with
    // nothing selected acts on the first order. The callers must still test for an empty regdate,
    // because the grid may hold no orders.
    return row < m_model->firstDataRow() ? m_model->firstDataRow() : std::min(row, m_model->lastDataRow());
}

void Tpickingstatef::selectRow(int row)
{
    // A row outside the data is ignored here, not moved to the nearest one as in selectedRow.
    if (row >= m_model->firstDataRow() && row <= m_model->lastDataRow())
        grdpickingstate->setCurrentCell(PickingCol::Company, row);
}

void Tpickingstatef::PickingState()
{
    // The selection is remembered by regdate and sale number, not by row, because the reload may
    // put the order at another position. This has to be read before ClearGrid empties the cells.
    const int selected = grdpickingstate->currentGridRow();
    const QString regdate = selected > 0 ? m_model->cell(PickingCol::Regdate, selected).trimmed() : QString();
    const QString saleNo = selected > 0 ? m_model->cell(PickingCol::SaleNo, selected).trimmed() : QString();
    ClearGrid(*m_model);
    try {
        m_model->setDataRows(PickingStateRows(m_desk.station().db));
    } catch (const DbError&) {
        return; // the board shows what it could read
    }
    if (regdate.isEmpty())
        return;
    // An order that has left picking is not found, and then no row is selected again.
    const int found = m_model->findRow({{PickingCol::Regdate, regdate}, {PickingCol::SaleNo, saleNo}});
    if (found > 0) {
        selectRow(found);
        // Writes the order's new position into the field: an order moved from 5 to 2 must now show
        // 2, as btnchangenoClick compares the entry with it.
        grdpickingstateClickCell(PickingCol::Company, found);
    }
}

// Counts one more picked line on the board without reading the database. All three keys must match
// after trimming; an order that is not listed is ignored.
void Tpickingstatef::PickingFixOK(const QString& memberSrl, const QString& regdate, const QString& saleNo)
{
    for (int r = m_model->firstDataRow(); r <= m_model->lastDataRow(); ++r) {
        if (m_model->cell(PickingCol::Regdate, r).trimmed() == regdate.trimmed() &&
            m_model->cell(PickingCol::SaleNo, r).trimmed() == saleNo.trimmed() &&
            m_model->cell(PickingCol::MemberSrl, r).trimmed() == memberSrl.trimmed()) {
            // A cell showing 2 becomes 3. The next PickingState replaces this figure with the
            // count from the database.
            m_model->setCell(PickingCol::Picked, r,
                             QString::number(TextToInt64(m_model->cell(PickingCol::Picked, r)) + 1));
            return;
        }
    }
}

void Tpickingstatef::grdpickingstateClickCell(int, int row)
{
    // Clicks on the heading row and signals with no valid row stop here, before a cell is read.
    if (row < m_model->firstDataRow() || row > m_model->lastDataRow())
        return;
    txtchangeno1->setText(m_model->cell(PickingCol::Position, row).trimmed());
    // The focus goes to the entry field so that the new position can be typed straight after
    // choosing an order.
    txtchangeno2->setFocus();
}

void Tpickingstatef::btnchangenoClick()
{
    const int from = TextToInt(txtchangeno1->text());
    const int to = TextToInt(txtchangeno2->text());
    // This only saves a needless call; ChangePickingSequence works out the current position itself
    // and checks the range.
    if (to == 0 || to == from)
        return;
    const int row = selectedRow();
    const QString regdate = m_model->cell(PickingCol::Regdate, row).trimmed();
    const qint64 saleNo = TextToInt64(m_model->cell(PickingCol::SaleNo, row));
    if (regdate.isEmpty() || saleNo == 0)
        return;
    // The text is already committed when ChangePickingSequence returns, so the hub can find it as
    // soon as it is told.
    guarded([&] {
        const SequenceOutcome out = ChangePickingSequence(m_desk.station().db, regdate, saleNo, to);
        if (out.result == SequenceResult::Changed && out.tellPicking)
            m_desk.pickingTextsStored();
    });
    // Reloads for every result, Refused and Gone included, since those can mean that the board was
    // out of date.
    PickingState();
}

void Tpickingstatef::btncancelpickingClick()
{
    const int row = selectedRow();
    const QString regdate = m_model->cell(PickingCol::Regdate, row).trimmed();
    const qint64 saleNo = TextToInt64(m_model->cell(PickingCol::SaleNo, row));
    // A picked line rules out the cancel before any question is asked. The figure may be old, so
    // CancelPicking tests the lines again.
    if (regdate.isEmpty() || saleNo == 0 || TextToInt64(m_model->cell(PickingCol::Picked, row)) > 0)
        return;
    // The question names the order, as the order board's do: the board is read from afar.
    const QString order = QStringLiteral("피킹 취소할 주문: [%1] %2 (피킹순서 %3)\r")
                              .arg(m_model->cell(PickingCol::Company, row).trimmed(),
                                   FormatDateText(regdate, QStringLiteral("-")),
                                   m_model->cell(PickingCol::Position, row).trimmed());
    // Any answer but 1 leaves the order as it is. The order's keys were copied before the
    // question, so the cancel applies to the order the question names.
    if (m_desk.station().dialogs.ShowMessageDialog(QStringLiteral("피킹 취소"), 4,
                                                   order + QStringLiteral("피킹 취소 하시겠습니까?")) != 1)
        return;
    try {
        if (CancelPicking(m_desk.station().db, regdate, saleNo) != PickingCancelResult::Cancelled) {
            PickingState(); // picked or confirmed meanwhile: show what it is now
            return;
        }
    } catch (const DbError&) {
        return; // rolled back; nothing sent
    }
    RemoveGridRow(*m_model, row);
    // Reached only after a committed cancel, so the stored text is there to be sent.
    m_desk.pickingTextsStored();
    // The order is back in the waiting state, and the order board has to read it again to show
    // that.
    m_desk.refreshOrders();
}

void Tpickingstatef::btnpickingokClick()
{
    const int row = selectedRow();
    const QString regdate = m_model->cell(PickingCol::Regdate, row).trimmed();
    const QString saleNo = m_model->cell(PickingCol::SaleNo, row).trimmed();
    const QString member = m_model->cell(PickingCol::MemberSrl, row).trimmed();
    const QString position = m_model->cell(PickingCol::Position, row).trimmed();
    if (regdate.isEmpty() || saleNo.isEmpty() || member.isEmpty())
        return;
    // The sale number stays text here because the desk converts it. The outcome is not used: the
    // desk removes a confirmed order from its lists, and it is also the notice through which a
    // board reload can come.
    guarded([&] { m_desk.PickingOK(regdate, saleNo, position, m_desk.station().StaffSrl); });
}

void Tpickingstatef::btncloseClick()
{
    // Goes through accept so that done runs and detaches the board.
    accept();
}

} // namespace velmora
