/*
 * Shows the open orders in two lists, with the lines and partner details of the selected one, and
 * runs the actions on them: edit, cancel, print, labels and picking. Clicks and notifications end
 * in the same few helpers, which read rows through the board queries, write them into the grid
 * models and then load lines and strip from the selected row. Station::ActiveMaster, set by
 * ActivateMaster, says which list is in use and is shared by nearly all handlers. Rows are
 * identified by registration date plus order number, never by position across a reload, and an
 * order number of 0 marks an empty row.
 */
#include "board/order_board_window.h"

#include "board/order_board.h"
#include "core/checked_math.h"
#include "core/grid_model.h"
#include "core/message_dialogs.h"
#include "core/station.h"
#include "core/text.h"
#include "orders/sale_form_window.h"
#include "picking/picking_confirm.h"
#include "picking/picking_desk.h"
#include "picking/picking_send.h"
#include "printing/label_print.h"
#include "printing/order_print_dialog.h"
#include "printing/statement_print_dialog.h"
#include "ui/grid.h"
#include "ui/wait_panel.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QVBoxLayout>

namespace velmora {

namespace {

// Row colour of orders whose Channel cell reads PDA, in either list; the other colour marks the
// panel of the list in use.
const QColor PdaRowColor(0xC0, 0xD9, 0xFE);
const QColor ActivePanelColor(0xCF, 0xDF, 0xFA);

// Common look of the three grids. Editing in place is off, so a double click is free to open the
// order form.
void setupView(Grid* view)
{
    // The selected cell, not the row, is drawn yellow.
    view->setSelectionBehavior(QAbstractItemView::SelectItems);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QPalette pal = view->palette();
    pal.setColor(QPalette::Highlight, Qt::yellow);
    pal.setColor(QPalette::HighlightedText, Qt::black);
    view->setPalette(pal);
}

// First half of an order's key. It is trimmed because callers compare it directly with the date
// they were given.
QString rowKeyDate(const GridModel& m, int row)
{
    return m.cell(MasterCol::Regdate, row).trimmed();
}

// More labels than this in one go are asked about first.
constexpr int LabelCopiesAsked = 50;
// The board's lists as the questions name them.
const QString UpperList = QStringLiteral("위 주문 목록");
const QString LowerList = QStringLiteral("아래 PDA 주문 목록");
// Second half of the key. The callers take 0 as "no order here", which is how they recognise the
// blank row an empty list keeps.
qint64 rowKeyNo(const GridModel& m, int row)
{
    return TextToInt64(m.cell(MasterCol::SaleNo, row));
}

} // namespace

// Builds the whole window in code and ends with list 1 active and an empty strip; no order is read
// here. The callback given to guarded reaches wait_pnl through showWait, so nothing may go through
// guarded until that panel has been created further down.
OrderBoard::OrderBoard(Station& station, QWidget* parent)
    : QWidget(parent), m_station(station), guarded(station.dialogs, [this] { showWait(false); }),
      m_master1(new GridModel(MasterCol::Count, 1, 0, this)),
      m_master2(new GridModel(MasterCol::Count, 1, 0, this)),
      m_detail(new GridModel(DetailCol::Count, 1, 1, this))
{
    // btneditokClick opens the order form through this function. The form is a local there, so a
    // replacement has to finish with it before returning.
    execSaleForm = [](Tsaleformf& form) { return form.exec(); };

    for (GridModel* m : {m_master1, m_master2}) {
        m->setHeaders(MasterHeaders());
        const QList<int> widths = MasterWidths(m == m_master1 ? 1 : 2);
        for (int c = 0; c < widths.size(); ++c)
            m->setColumnWidth(c, widths.at(c));
        m->setColumnAlignment(MasterCol::SalePrice, Qt::AlignRight | Qt::AlignVCenter);
        // The model pointer is captured by value because the loop variable changes to the other
        // model on the next pass. Header rows are left uncoloured by the firstDataRow test.
        m->cellColor = [m](int, int row) -> std::optional<QColor> {
            if (row >= m->firstDataRow() && m->cell(MasterCol::Channel, row) == u"PDA")
                return PdaRowColor;
            return std::nullopt;
        };
        m->canEdit = [](int, int) { return false; };
    }
    m_detail->setHeaders(DetailHeaders());
    const QList<int> dw = DetailWidths();
    for (int c = 0; c < dw.size(); ++c)
        m_detail->setColumnWidth(c, dw.at(c));
    for (int c : {DetailCol::Price, DetailCol::Cases, DetailCol::Packs, DetailCol::Pieces})
        m_detail->setColumnAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    m_detail->canEdit = [](int, int) { return false; };

    // --- top bar: filters and the partner strip ---
    auto* top = new QHBoxLayout;
    rdostate0 = new QRadioButton(QStringLiteral("주문대기"));
    rdostate1 = new QRadioButton(QStringLiteral("주문완료"));
    // All radio buttons of the top bar share one parent, and Qt would make them a single exclusive
    // set. The two button groups keep the order state and the weekday choice independent of each
    // other.
    auto* stateGroup = new QButtonGroup(this);
    stateGroup->addButton(rdostate0);
    stateGroup->addButton(rdostate1);
    rdostate1->setChecked(true);
    rdoall = new QRadioButton(QStringLiteral("전체"));
    rdoweek = new QRadioButton(QStringLiteral("요일"));
    auto* weekGroup = new QButtonGroup(this);
    weekGroup->addButton(rdoall);
    weekGroup->addButton(rdoweek);
    rdoall->setChecked(true);
    cbxweekend = new QComboBox;
    const QStringList days{QStringLiteral("일요일"), QStringLiteral("월요일"), QStringLiteral("화요일"),
                           QStringLiteral("수요일"), QStringLiteral("목요일"), QStringLiteral("금요일"),
                           QStringLiteral("토요일")};
    // The position in the box is the weekday number the filter uses, 0 for Sunday to 6 for
    // Saturday, so the order of the names matters.
    for (int i = 0; i < days.size(); ++i)
        cbxweekend->addItem(days.at(i), QString::number(i));
    // Qt counts Monday as 1 and Sunday as 7. The remainder by 7 turns Sunday into 0 and leaves the
    // rest alone, so Saturday stays 6, matching the positions in the box.
    cbxweekend->setCurrentIndex(QDate::currentDate().dayOfWeek() % 7);
    // Starts disabled because rdoall is checked; rdoallClick keeps the two in step afterwards.
    cbxweekend->setEnabled(false);
    cbxgroup = new QComboBox;
    cbxgroup->setMinimumWidth(190);
    chkcheckall = new QCheckBox(QStringLiteral("전체거래처 선택/해제"));
    btnsearch = new QPushButton(QStringLiteral("Refresh"));
    for (QWidget* w : std::initializer_list<QWidget*>{rdostate0, rdostate1, rdoall, rdoweek, cbxweekend,
                                                      cbxgroup, chkcheckall, btnsearch})
        top->addWidget(w);
    top->addStretch();
    // The partner strip has a row of its own, so the board fits a 1366-pixel screen.
    auto* stripRow = new QHBoxLayout;
    // Adds a caption and its value label to the strip. The label is handed back through the
    // reference, which is how the member pointers get set.
    auto strip = [&](const QString& caption, QLabel*& value, int width) {
        auto* c = new QLabel(caption);
        c->setStyleSheet(QStringLiteral("font-weight: bold"));
        value = new QLabel;
        value->setMinimumWidth(width);
        value->setFrameShape(QFrame::StyledPanel);
        stripRow->addWidget(c);
        stripRow->addWidget(value);
    };
    strip(QStringLiteral("상 호"), lblcompany, 140);
    strip(QStringLiteral("전화번호"), lbltel, 100);
    strip(QStringLiteral("미수금"), lbltotaltab, 90);
    strip(QStringLiteral("최종입금"), lbllastpay, 80);
    strip(QStringLiteral("입금일자"), lblpaydate, 80);
    lbltotaltab->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbllastpay->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    stripRow->addStretch();

    // --- middle: the two lists on the left, the lines on the right ---
    auto makePanel = [](Grid*& grid, GridModel* model) {
        // The frame fills its own background and leaves a 4-pixel margin round the grid; that
        // margin is where the colour set by ActivateMaster shows.
        auto* panel = new QFrame;
        panel->setAutoFillBackground(true);
        auto* l = new QVBoxLayout(panel);
        l->setContentsMargins(4, 4, 4, 4);
        grid = new Grid(model);
        setupView(grid);
        l->addWidget(grid);
        return panel;
    };
    pnlmaster1 = makePanel(grdmaster, m_master1);
    pnlmaster2 = makePanel(grdmaster2, m_master2);
    grdmaster->setObjectName(QStringLiteral("grdmaster"));
    grdmaster2->setObjectName(QStringLiteral("grdmaster2"));
    auto* lists = new QSplitter(Qt::Vertical);
    lists->addWidget(pnlmaster1);
    lists->addWidget(pnlmaster2);
    grddetail = new Grid(m_detail);
    grddetail->setObjectName(QStringLiteral("grddetail"));
    setupView(grddetail);
    auto* middle = new QSplitter(Qt::Horizontal);
    middle->addWidget(lists);
    middle->addWidget(grddetail);
    // The lines keep the width their columns need; the lists take what the screen has left
    // (and scroll sideways on a small screen).
    middle->setStretchFactor(0, 1);
    middle->setStretchFactor(1, 0);
    m_middle = middle;
    // QSplitter emits this when the handle is moved, not when setSizes is called, so the automatic
    // sizing in resizeEvent does not switch itself off.
    connect(middle, &QSplitter::splitterMoved, this, [this] { m_splitMoved = true; });

    // --- bottom panel: the order actions ---
    pnlbottom = new QFrame;
    auto* bottom = new QHBoxLayout(pnlbottom);
    btnpickingsend = new QPushButton(QStringLiteral("PICKING 전송"));
    btnpickingok = new QPushButton(QStringLiteral("PDA주문완료"));
    btneditok = new QPushButton(QStringLiteral("주문수정"));
    btnordercancel = new QPushButton(QStringLiteral("주문취소"));
    btnorderprint1 = new QPushButton(QStringLiteral("주문서인쇄"));
    rdobill1 = new QRadioButton(QStringLiteral("감열지"));
    rdoa41 = new QRadioButton(QStringLiteral("A4용지"));
    rdostatement1 = new QRadioButton(QStringLiteral("거래명세서"));
    rdobill1->setChecked(true);
    btnsticker = new QPushButton(QStringLiteral("라벨출력"));
    txtstickerno = new QSpinBox;
    // The lower bound of 1 means a label request never asks for zero copies.
    txtstickerno->setRange(1, 999);
    txtstickerno->setValue(1);
    txtstickerno->setToolTip(QStringLiteral("라벨 매수"));
    for (QWidget* w :
         std::initializer_list<QWidget*>{btnpickingsend, btnpickingok, btneditok, btnordercancel,
                                         btnorderprint1, rdobill1, rdoa41, rdostatement1, btnsticker,
                                         txtstickerno})
        bottom->addWidget(w);
    bottom->addStretch();
    // The picking buttons stay off until a picking desk is given.
    for (QWidget* w : std::initializer_list<QWidget*>{btnpickingsend, btnpickingok})
        w->setEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(top);
    layout->addLayout(stripRow);
    layout->addWidget(middle, 1);
    layout->addWidget(pnlbottom);

    // --- wait panel, over the lists ---
    wait_pnl = new QFrame(this);
    wait_pnl->setFrameShape(QFrame::Box);
    wait_pnl->setAutoFillBackground(true);
    auto* wl = new QVBoxLayout(wait_pnl);
    auto* waitTitle = new QLabel(QStringLiteral("Data Connecting..."));
    waitTitle->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 14pt"));
    auto* waitBar = new QProgressBar;
    waitBar->setRange(0, 0); // moving bar
    wl->addWidget(waitTitle);
    wl->addWidget(new QLabel(QStringLiteral("다소 시간이 걸릴 수 있으니 잠시 기다려 주세요.")));
    wl->addWidget(waitBar);
    wait_pnl->resize(360, 110);
    wait_pnl->hide();

    // --- events ---
    connect(grdmaster, &Grid::cellClicked, this, &OrderBoard::grdmasterClickCell);
    connect(grdmaster2, &Grid::cellClicked, this, &OrderBoard::grdmaster2ClickCell);
    connect(grdmaster, &Grid::cellDoubleClicked, this, &OrderBoard::grdmasterDblClickCell);
    connect(grdmaster2, &Grid::cellDoubleClicked, this, &OrderBoard::grdmaster2DblClickCell);
    // The buttons are connected by clicked and the group box by activated, which fire on user
    // action and not on changes made by code. FormClear can therefore refill the box and check
    // rdostate1 without starting a query each time.
    connect(btnsearch, &QPushButton::clicked, this, &OrderBoard::btnsearchClick);
    connect(rdostate0, &QRadioButton::clicked, this, &OrderBoard::rdostateClick);
    connect(rdostate1, &QRadioButton::clicked, this, &OrderBoard::rdostateClick);
    connect(rdoall, &QRadioButton::clicked, this, &OrderBoard::rdoallClick);
    connect(rdoweek, &QRadioButton::clicked, this, &OrderBoard::rdoallClick);
    connect(cbxgroup, &QComboBox::activated, this, &OrderBoard::cbxgroupChange);
    connect(chkcheckall, &QCheckBox::clicked, this, &OrderBoard::chkcheckallClick);
    connect(btneditok, &QPushButton::clicked, this, &OrderBoard::btneditokClick);
    connect(btnordercancel, &QPushButton::clicked, this, &OrderBoard::btnordercancelClick);
    connect(btnorderprint1, &QPushButton::clicked, this, &OrderBoard::btnorderprint1Click);
    connect(btnsticker, &QPushButton::clicked, this, &OrderBoard::btnstickerClick);
    connect(btnpickingsend, &QPushButton::clicked, this, &OrderBoard::btnpickingsendClick);
    connect(btnpickingok, &QPushButton::clicked, this, &OrderBoard::btnpickingokClick);

    CompanyClear();
    // Has to come last: it recolours both panels and sets btnpickingok, so these must exist. It
    // also writes "1" to the station, replacing whatever list was active there.
    ActivateMaster(1);
}

OrderBoard::~OrderBoard() = default;

// Width at which the lines need no sideways scrolling: both frame edges, the vertical scroll bar
// whether or not it is showing, and the columns that are not hidden.
int OrderBoard::detailWidthNeeded() const
{
    int width = 2 * grddetail->frameWidth() + grddetail->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < m_detail->ColCount(); ++c)
        if (!grddetail->isColumnHidden(c))
            width += grddetail->columnWidth(c);
    return width;
}

// Divides the width between lists and lines until the user has dragged the divider; from then on
// the splitter's own proportions hold.
void OrderBoard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_splitMoved)
        return;
    // Lines first: all their columns and the total without sideways scrolling, as far as
    // the screen allows while leaving the lists a useful width. Done again on every
    // resize (a window opening maximised) until the user moves the divider.
    layout()->activate();
    const int total = m_middle->width() - m_middle->handleWidth();
    if (total <= 0)
        return;
    // The lists are left 420 pixels before the lines get their full width. With 1000 available and
    // 700 needed, the lines get 580 and the lists 420; with 1600 available, the lines get 700 and
    // the lists 900. Below 420 the lines are asked to take 0.
    const int lines = std::min(detailWidthNeeded(), std::max(0, total - 420));
    m_middle->setSizes({total - lines, lines});
}

// Lets a surrounding window supply the weekday box and refresh button and take over the action
// panel. A null argument leaves the board's own control in place.
void OrderBoard::adoptMainControls(QComboBox* weekend, QPushButton* refresh, QLayout* actions)
{
    if (weekend) {
        cbxweekend->hide();
        // From here on the filter reads the supplied box by position, so its entries must run from
        // Sunday to Saturday like the board's own. The board keeps the bare pointer, so the box
        // has to stay alive as long as the board uses it.
        cbxweekend = weekend;
        cbxweekend->setEnabled(rdoweek->isChecked());
    }
    if (refresh)
        btnsearch->hide(); // the main window's button refreshes the board
    // Adding the panel to another layout takes it out of the board's. Its buttons stay connected
    // to the board's handlers.
    if (actions)
        actions->addWidget(pnlbottom);
}

// Gives the board its picking desk, or takes it away with nullptr. The desk is not owned. The PDA
// completion button also needs list 2 to be active, the same condition ActivateMaster applies on
// each change of list.
void OrderBoard::setPicking(PickingDesk* desk)
{
    m_picking = desk;
    btnpickingsend->setEnabled(desk != nullptr);
    btnpickingok->setEnabled(desk != nullptr && m_station.ActiveMaster == u"2");
}

// Only 2 selects the lower list; any other number gives the upper one.
GridModel& OrderBoard::masterModel(int list)
{
    return list == 2 ? *m_master2 : *m_master1;
}

// Runs a row update that came from a notification and logs a database error, where a message box
// would interrupt the user. Exceptions other than DbError pass through.
void OrderBoard::quietly(const std::function<void()>& action)
{
    try {
        action();
    } catch (const DbError& e) {
        // the list catches up with the next refresh
        qWarning("velmora: order board row not re-read: %s", qUtf8Printable(e.text()));
    }
}

void OrderBoard::showWait(bool on)
{
    ShowWaitPanel(*wait_pnl, *this, on);
}

// Returns a usable data row even when nothing is selected (the first one) or when the selection
// lies outside the data rows (the nearest one). A result is therefore no proof of an order:
// callers check rowKeyNo or the partner number. The clamp needs at least one data row in the
// model.
int OrderBoard::selectedRow(int list) const
{
    const int row = view(list)->currentGridRow();
    const GridModel& m = list == 2 ? *m_master2 : *m_master1;
    if (row < 0)
        return m.firstDataRow();
    return std::clamp(row, m.firstDataRow(), m.lastDataRow());
}

// Moves the highlight and loads nothing; callers follow with DetailGrid or showDetailOf. The
// current column is kept so that the yellow cell stays in its column, with the company column as
// the start when there is none.
void OrderBoard::selectRow(int list, int row)
{
    GridModel& m = masterModel(list);
    if (row < m.firstDataRow() || row > m.lastDataRow())
        return;
    Grid* v = view(list);
    v->setCurrentCell(v->currentCol() >= 0 ? v->currentCol() : MasterCol::Company, row);
}

// Makes a list the one that the edit, print and label actions work on. The choice lives in the
// station as "1" or "2", not in the board. Selection and lines are left alone.
void OrderBoard::ActivateMaster(int list)
{
    m_station.ActiveMaster = list == 2 ? QStringLiteral("2") : QStringLiteral("1");
    const QColor face = QApplication::palette().color(QPalette::Button);
    for (QFrame* panel : {pnlmaster1, pnlmaster2}) {
        QPalette pal = panel->palette();
        // Both comparisons agree for exactly one panel: with list 2 the lower panel gives true ==
        // true, with list 1 the upper gives false == false. That panel gets the active colour, the
        // other the button colour.
        pal.setColor(QPalette::Window, (panel == pnlmaster2) == (list == 2) ? ActivePanelColor : face);
        panel->setPalette(pal);
    }
    btnpickingok->setEnabled(m_picking != nullptr && list == 2);
}

// ---------------------------------------------------------------- lists

BoardFilter OrderBoard::currentFilter() const
{
    // Reads the filter straight from the controls on each call, so no copy can go stale. An entry
    // without data gives an empty group code, which means every group.
    BoardFilter f;
    f.waiting = rdostate0->isChecked();
    f.allWeekdays = rdoall->isChecked();
    f.weekday = cbxweekend->currentIndex();
    f.groupCode = cbxgroup->currentData().toString();
    return f;
}

// Replaces a list with what the filters select now. The rows are read before the model is touched,
// so a database error leaves the old list standing and goes on to the caller.
void OrderBoard::fillMaster(int list)
{
    GridModel& m = masterModel(list);
    std::vector<QStringList> rows = MasterRows(m_station.db, list, currentFilter());
    // Has to be taken before the rows are moved into the model.
    const bool any = !rows.empty();
    m.setDataRows(std::move(rows)); // fresh rows come unchecked; none leave one empty row
    // An empty list gets no check boxes, since its one blank row stands for no order.
    if (list == 1)
        m.setCheckColumn(MasterCol::Check, any);
}

void OrderBoard::MasterGrid()
{
    fillMaster(1);
}
void OrderBoard::MasterGrid2()
{
    fillMaster(2);
}

// Puts an order on the list it was reported for, whatever the filters say; MasterRowChanged is the
// path that respects them. An order that is no longer open is silently left out.
void OrderBoard::rowAdd(int list, const QString& regdate, qint64 saleNo)
{
    if (regdate.isEmpty() || saleNo == 0)
        return;
    quietly([&] {
        if (const std::optional<QStringList> cells = MasterRow(m_station.db, regdate, saleNo))
            putRow(list, regdate, saleNo, *cells);
    });
}

// Writes an order into a list without ever listing it twice: an existing row is rewritten, the
// blank row of an empty list is used up, and otherwise a row is appended. The cells must cover all
// MasterCol columns.
void OrderBoard::putRow(int list, const QString& regdate, qint64 saleNo, const QStringList& cells)
{
    GridModel& m = masterModel(list);
    // An order is listed once: adding one that is listed already rewrites its row.
    const int listed =
        m.findRow({{MasterCol::Regdate, regdate}, {MasterCol::SaleNo, QString::number(saleNo)}});
    // Row 0 is the header, so a match is above 0. Copying starts at SaleNo to leave the check
    // column, and with it the user's tick, as it was.
    if (listed > 0) {
        for (int c = MasterCol::SaleNo; c < MasterCol::Count; ++c)
            m.setCell(c, listed, cells.at(c));
        return;
    }
    int row = m.lastDataRow();
    // A first data row without a number is the placeholder of an empty list and is also the last
    // row, so it is filled in place. Appending there would leave a blank line above the order.
    if (rowKeyNo(m, m.firstDataRow()) != 0)
        row = m.appendRow();
    m.setRowCells(row, cells);
    if (list == 1) {
        // The check column may have been switched off while the list was empty, so it is switched
        // on again before the new row is set to unchecked.
        m.setCheckColumn(MasterCol::Check, true);
        m.setChecked(MasterCol::Check, row, false);
    }
    const int found =
        m.findRow({{MasterCol::Regdate, regdate}, {MasterCol::SaleNo, QString::number(saleNo)}});
    // The first order to arrive in an empty active list is selected and its lines are shown. With
    // other orders listed, the user's selection is not disturbed.
    if (m_station.ActiveMaster == QString::number(list) && m.dataRowCount() == 1 && found > 0) {
        selectRow(list, found);
        DetailGrid(regdate, saleNo);
    }
}

// Rewrites the cells of an order already listed and adds nothing if it is not. When the order can
// no longer be read, the row stays as it is; taking it out is left to rowDelete.
void OrderBoard::rowReLoad(int list, const QString& regdate, qint64 saleNo)
{
    if (regdate.isEmpty() || saleNo == 0)
        return;
    quietly([&] {
        GridModel& m = masterModel(list);
        const int selected = selectedRow(list);
        // Noted before the cells are rewritten, to decide afterwards whether the lines on screen
        // belong to this order.
        const bool wasSelected = rowKeyDate(m, selected) == regdate && rowKeyNo(m, selected) == saleNo;
        const std::optional<QStringList> cells = MasterRow(m_station.db, regdate, saleNo);
        if (!cells)
            return;
        for (int r = m.firstDataRow(); r <= m.lastDataRow(); ++r)
            if (rowKeyDate(m, r) == regdate && rowKeyNo(m, r) == saleNo)
                for (int c = MasterCol::SaleNo; c < MasterCol::Count; ++c)
                    m.setCell(c, r, cells->at(c));
        if (wasSelected && m_station.ActiveMaster == QString::number(list)) {
            selectRow(list, selected);
            DetailGrid(regdate, saleNo);
        }
    });
}

// Takes an order off a list; one that is not listed is ignored, so callers need not check first.
void OrderBoard::rowDelete(int list, const QString& regdate, qint64 saleNo)
{
    if (regdate.isEmpty() || saleNo == 0)
        return;
    GridModel& m = masterModel(list);
    const int row = m.findRow({{MasterCol::Regdate, regdate}, {MasterCol::SaleNo, QString::number(saleNo)}});
    if (row < 0)
        return;
    RemoveGridRow(m, row);
    // After a removal the selection may rest on a different order or on the blank row, so lines
    // and strip are loaded again from wherever it is now. This happens even if the removed row was
    // not the selected one.
    if (m_station.ActiveMaster == QString::number(list))
        quietly([&] { showDetailOf(list, selectedRow(list)); });
}

void OrderBoard::MasterRowAdd1(const QString& regdate, qint64 saleNo)
{
    rowAdd(1, regdate, saleNo);
}
void OrderBoard::MasterRowAdd2(const QString& regdate, qint64 saleNo)
{
    rowAdd(2, regdate, saleNo);
}
void OrderBoard::MasterRowReLoad1(const QString& regdate, qint64 saleNo)
{
    rowReLoad(1, regdate, saleNo);
}
void OrderBoard::MasterRowReLoad2(const QString& regdate, qint64 saleNo)
{
    rowReLoad(2, regdate, saleNo);
}
void OrderBoard::MasterRowDelete1(const QString& regdate, qint64 saleNo)
{
    rowDelete(1, regdate, saleNo);
}
void OrderBoard::MasterRowDelete2(const QString& regdate, qint64 saleNo)
{
    rowDelete(2, regdate, saleNo);
}

// Brings both lists in line with one order after a change made elsewhere. With the waiting filter
// on, an order of list 1 whose state goes from 0 to 1 has no place there any more and is dropped.
// An order that belongs in a list is rewritten or added.
void OrderBoard::MasterRowChanged(const QString& regdate, qint64 saleNo)
{
    if (regdate.isEmpty() || saleNo == 0)
        return;
    quietly([&] {
        const MasterPlace place = MasterRowPlace(m_station.db, regdate, saleNo, currentFilter());
        for (const int list : {1, 2}) {
            const std::optional<QStringList>& cells = list == 1 ? place.list1 : place.list2;
            if (!cells) {
                rowDelete(list, regdate, saleNo);
                continue;
            }
            const GridModel& m = masterModel(list);
            const int selected = selectedRow(list);
            // Must be worked out before putRow, which can fill or append rows.
            const bool wasSelected = rowKeyDate(m, selected) == regdate && rowKeyNo(m, selected) == saleNo;
            putRow(list, regdate, saleNo, *cells);
            if (wasSelected && m_station.ActiveMaster == QString::number(list))
                DetailGrid(regdate, saleNo); // its lines may have changed too
        }
    });
}

// Loads lines and strip for one row. DetailGrid handles its own database errors but
// CompanyInfoLoad lets them out, so callers wrap this in guarded or quietly. The strip is cleared
// first because an unknown partner leaves the labels untouched.
void OrderBoard::showDetailOf(int list, int row)
{
    const GridModel& m = masterModel(list);
    DetailGrid(rowKeyDate(m, row), rowKeyNo(m, row));
    CompanyClear();
    CompanyInfoLoad(TextToInt64(m.cell(MasterCol::MemberSrl, row)));
}

// Common click handling of both lists. The list becomes active even when the click hits a header
// or the blank row; in those cases the lines are emptied and nothing is loaded.
void OrderBoard::masterClick(int list, int col, int row)
{
    ActivateMaster(list);
    // A click on a check box is only a tick for picking; the lines on screen stay.
    if (list == 1 && col == MasterCol::Check)
        return;
    guarded([&] {
        m_station.db.EnsureConnected();
        ClearGrid(*m_detail);
        DetailSumGrid();
        const GridModel& m = masterModel(list);
        if (row < m.firstDataRow() || rowKeyNo(m, row) == 0)
            return;
        showWait(true);
        showDetailOf(list, row);
        showWait(false);
    });
}

void OrderBoard::grdmasterClickCell(int col, int row)
{
    masterClick(1, col, row);
}
void OrderBoard::grdmaster2ClickCell(int col, int row)
{
    masterClick(2, col, row);
}

// The list is activated first because btneditokClick takes its order from the active list. Header
// rows and the blank row do not open the form.
void OrderBoard::grdmasterDblClickCell(int, int row)
{
    ActivateMaster(1);
    if (row >= m_master1->firstDataRow() && rowKeyNo(*m_master1, row) != 0)
        btneditokClick();
}

void OrderBoard::grdmaster2DblClickCell(int, int row)
{
    ActivateMaster(2);
    if (row >= m_master2->firstDataRow() && rowKeyNo(*m_master2, row) != 0)
        btneditokClick();
}

// Reads both lists again and returns to the order that was selected, found by its key because its
// row number may have changed. If none was selected, the first row is treated as if it had been
// clicked.
void OrderBoard::Refresh()
{
    guarded([&] {
        const int list = m_station.ActiveMaster == u"2" ? 2 : 1;
        GridModel& m = masterModel(list);
        const int selected = selectedRow(list);
        const QString regdate = rowKeyDate(m, selected);
        const qint64 saleNo = rowKeyNo(m, selected);

        CompanyClear();
        MasterGrid();
        MasterGrid2();
        if (!regdate.isEmpty() && saleNo != 0) {
            const int found =
                m.findRow({{MasterCol::Regdate, regdate}, {MasterCol::SaleNo, QString::number(saleNo)}});
            if (found < 0)
                return; // gone from the list: the strip stays empty and the lines stay as they were
            selectRow(list, found);
            showDetailOf(list, found);
        } else {
            selectRow(list, m.firstDataRow());
            masterClick(list, MasterCol::Company, m.firstDataRow()); // lines and strip of row 1
        }
        ActivateMaster(list);
        view(list)->setFocus();
    });
}

// The order actions are available only while completed orders are shown. The panel is reached by
// pointer, so this works wherever it has been placed.
void OrderBoard::rdostateClick()
{
    pnlbottom->setEnabled(rdostate1->isChecked());
    Refresh();
}

void OrderBoard::rdoallClick()
{
    cbxweekend->setEnabled(rdoweek->isChecked());
    Refresh();
}

void OrderBoard::cbxgroupChange()
{
    Refresh();
}

// Sets the ticks of list 1 alone, as the lower list has no check column. A list holding just its
// blank row is left alone.
void OrderBoard::chkcheckallClick()
{
    GridModel& m = *m_master1;
    if (rowKeyNo(m, m.firstDataRow()) == 0)
        return;
    for (int r = m.firstDataRow(); r <= m.lastDataRow(); ++r)
        m.setChecked(MasterCol::Check, r, chkcheckall->isChecked());
}

// Resets the filters for mode "1"; any other mode does nothing. The group entries are reloaded,
// but the lists are not: checking rdostate1 from code does not trigger a refresh, so that is up to
// the caller.
void OrderBoard::FormClear(const QString& mode)
{
    if (mode != u"1")
        return;
    cbxgroup->clear();
    try {
        for (const GroupEntry& e : GroupFilterEntries(m_station.db))
            cbxgroup->addItem(e.name, e.code);
    } catch (const DbError&) {
        // the filter keeps what it could read
    }
    // Reached when the groups could not be read. The single entry has an empty code, so the filter
    // still works and lets every group through.
    if (cbxgroup->count() == 0)
        cbxgroup->addItem(QStringLiteral("거래처 전체보기"), QString());
    cbxgroup->setCurrentIndex(0);
    rdostate1->setChecked(true);
    pnlbottom->setEnabled(true);
}

// ---------------------------------------------------------------- partner strip

void OrderBoard::ClearBoard()
{
    // Empties all grids and the strip without touching the filters. The total is worked out again
    // after clearing so that the footer matches the empty lines.
    ClearGrid(*m_master1);
    ClearGrid(*m_master2);
    ClearGrid(*m_detail);
    DetailSumGrid();
    CompanyClear();
}

void OrderBoard::CompanyClear()
{
    lblcompany->clear();
    lbltel->clear();
    lbltotaltab->setText(QStringLiteral("0"));
    lbllastpay->setText(QStringLiteral("0"));
    lblpaydate->clear();
}

// Fills the strip for one partner. If none is found the labels keep their text, so call
// CompanyClear beforehand. Database errors go to the caller.
void OrderBoard::CompanyInfoLoad(qint64 memberSrl)
{
    const std::optional<CompanyInfo> info = CompanyInfoRead(m_station.db, memberSrl);
    if (!info)
        return;
    lblcompany->setText(info->company);
    lbltel->setText(info->tel);
    lbltotaltab->setText(info->receivable);
    lbllastpay->setText(info->lastPayPrice);
    lblpaydate->setText(info->lastPayDate);
}

// ---------------------------------------------------------------- lines

void OrderBoard::DetailGrid(const QString& regdate, qint64 saleNo)
{
    // Cleared before reading, so the lines of the previous order cannot stay under a new
    // selection. An order without lines keeps the cleared grid and gets a total of 0.
    ClearGrid(*m_detail);
    try {
        std::vector<QStringList> rows = DetailRows(m_station.db, regdate, saleNo);
        if (!rows.empty())
            m_detail->setDataRows(std::move(rows));
        DetailSumGrid();
    } catch (const DbError&) {
        // the grid shows what it has
    }
}

// Adds up the line amounts and writes them to the footer. A line with 2 cases of 20, 1 pack of 5
// and 3 pieces at a price of 100 counts as (40 + 5 + 3) * 100 = 4800. Blank rows count as 0.
void OrderBoard::DetailSumGrid()
{
    GridModel& m = *m_detail;
    std::optional<qint64> total = 0;
    // Once a line or the running sum does not fit in 64 bits, total becomes empty and the loop
    // stops; later lines cannot bring it back.
    for (int r = m.firstDataRow(); r <= m.lastDataRow() && total; ++r) {
        const std::optional<qint64> amount = DetailLineAmount(m.rowCells(r));
        total = amount ? addChecked(*total, *amount) : std::nullopt;
    }
    // The footer is the last row of the grid and lies behind lastDataRow, so it is never added
    // into its own sum.
    const int footer = m.RowCount() - 1;
    m.setCell(DetailCol::Cases, footer, QStringLiteral("합계 금액"));
    // Lines a device stored may add up beyond 64 bits; no total is better than a wrong one.
    m.setCell(DetailCol::Pieces, footer, total ? FormatThousands(*total) : QString());
}

// ---------------------------------------------------------------- actions

void OrderBoard::btneditokClick()
{
    const int list = m_station.ActiveMaster == u"2" ? 2 : 1;
    const GridModel& m = masterModel(list);
    const int row = selectedRow(list);
    // A blank row has no partner number, so this check also covers an empty list.
    const qint64 member = TextToInt64(m.cell(MasterCol::MemberSrl, row));
    if (member == 0)
        return;
    // The form receives the board itself as well, which lets it report the changed order back
    // through the listener methods.
    Tsaleformf form(m_station, *this, window());
    // The order is named by date and number run together: the date text followed directly by the
    // number without padding, so order 12 ends in "12".
    form.setPartner(member, m.cell(MasterCol::Company, row),
                    rowKeyDate(m, row) + QString::number(rowKeyNo(m, row)));
    execSaleForm(form);
}

// Text that names an order in the questions: company, date and amount. The three values go in with
// one arg call, so a percent sign in a company name is not taken for a placeholder.
QString OrderBoard::orderCaption(int list, int row) const
{
    const GridModel& m = list == 2 ? *m_master2 : *m_master1;
    return QStringLiteral("[%1] %2 %3원")
        .arg(m.cell(MasterCol::Company, row).trimmed(), m.cell(MasterCol::DateShown, row).trimmed(),
             m.cell(MasterCol::SalePrice, row).trimmed());
}

QString OrderBoard::upperListNotice() const
{
    // The user looks at a PDA order below; this action takes the order selected above.
    if (m_station.ActiveMaster != u"2")
        return {};
    // Ends with a line break so that callers can put it directly in front of their question; it is
    // empty when the upper list is active.
    return QStringLiteral("이 작업은 %1이 아니라 %2에서 선택된 주문에 적용됩니다.\r")
        .arg(LowerList, UpperList);
}

// Cancels the order selected in the upper list, even while the lower list is active; the question
// then says so.
void OrderBoard::btnordercancelClick()
{
    GridModel& m = *m_master1;
    const int row = selectedRow(1);
    BoardCancelRequest req{rowKeyDate(m, row), rowKeyNo(m, row), m.cell(MasterCol::Company, row),
                           m.cell(MasterCol::SaleName, row)};
    if (req.saleNo == 0 || req.regdate.isEmpty())
        return;
    // Only the answer 1 goes on to the cancellation; any other result leaves the order as it is.
    if (m_station.dialogs.ShowMessageDialog(
            QStringLiteral("주문 취소"), 4,
            upperListNotice() + QStringLiteral("취소할 주문: ") + orderCaption(1, row) +
                QStringLiteral("\r취소 하시면 복구할 수 없습니다.\r주문을 취소하시겠습니까?")) != 1)
        return;
    try {
        if (CancelBoardOrder(m_station.db, m_station, req) == BoardCancelResult::AlreadyProcessed)
            m_station.dialogs.ShowMessageDialog(QStringLiteral("취소 확인"), 1,
                                                QStringLiteral("이미 처리된 주문입니다."));
        // Runs for both outcomes: a cancelled order is gone, and one already processed is either
        // gone or in picking, so neither is kept in the list.
        RemoveGridRow(m, row);
    } catch (const DbError&) {
        // rolled back; the row stays
    }
}

// ---------------------------------------------------------------- printing

void OrderBoard::btnorderprint1Click()
{
    // The sheet of the order on screen: a PDA order's when the lower list is in use.
    const int list = m_station.ActiveMaster == u"2" ? 2 : 1;
    const GridModel& m = masterModel(list);
    const int row = selectedRow(list);
    const OrderPrintTarget order{rowKeyDate(m, row), rowKeyNo(m, row),
                                 TextToInt64(m.cell(MasterCol::MemberSrl, row)),
                                 m.cell(MasterCol::State, row).trimmed()};
    // The paper choice decides what is printed. The three radio buttons are alone in their panel,
    // so Qt keeps them exclusive without a button group.
    if (rdobill1->isChecked())
        PrintOrderBill(m_station, order);
    else if (rdoa41->isChecked())
        PrintOrderA4(m_station, order, window());
    else if (rdostatement1->isChecked())
        PrintTradeStatement(m_station, order.regdate, order.saleNo, window());
}

void OrderBoard::btnstickerClick()
{
    const int list = m_station.ActiveMaster == u"2" ? 2 : 1;
    const GridModel& m = masterModel(list);
    const int row = selectedRow(list);
    const int copies = txtstickerno->value();
    // The question appears only if labels would really be printed: 50 copies go straight through,
    // 51 are asked about, and a blank row or switched-off label printing skips it.
    if (copies > LabelCopiesAsked && LabelPrintingOn(m_station) && rowKeyNo(m, row) != 0 &&
        m_station.dialogs.ShowMessageDialog(
            QStringLiteral("라벨출력"), 4,
            QStringLiteral("%1\r라벨 %2장을 출력하시겠습니까?").arg(orderCaption(list, row)).arg(copies)) !=
            1)
        return;
    PrintOrderLabels(
        m_station, {rowKeyDate(m, row), rowKeyNo(m, row), TextToInt64(m.cell(MasterCol::MemberSrl, row)), {}},
        QString::number(copies));
}

// ---------------------------------------------------------------- picking

void OrderBoard::btnpickingsendClick()
{
    // Sends orders of the upper list to picking. Ticked rows go as a batch; without ticks the
    // selected row goes alone and its outcome is handled in detail.
    GridModel& m = *m_master1;
    if (!m_picking || rowKeyNo(m, m.firstDataRow()) == 0)
        return;
    Database& db = m_station.db;
    // Holds row numbers, which stay usable only as long as the list is not refilled; MasterGrid
    // therefore runs after the loop over them.
    QList<int> ticked;
    for (int r = m.firstDataRow(); r <= m.lastDataRow(); ++r)
        if (m.isChecked(MasterCol::Check, r))
            ticked << r;
    if (m_station.ActiveMaster == u"2") {
        // PDA orders are not picked; say which orders of the upper list go.
        QString what;
        if (ticked.isEmpty()) {
            what = QStringLiteral("보낼 주문: ") + orderCaption(1, selectedRow(1));
        } else {
            what = QStringLiteral("%1에서 체크한 주문 %2건").arg(UpperList).arg(ticked.size());
            // Each named, as far as a message box holds them.
            constexpr int named = 5;
            // With 8 orders ticked, five are named and the line below says that 3 more follow.
            for (int i = 0; i < std::min<int>(named, ticked.size()); ++i)
                what += u'\r' + orderCaption(1, ticked.at(i));
            if (ticked.size() > named)
                what += QStringLiteral("\r외 %1건").arg(ticked.size() - named);
        }
        if (m_station.dialogs.ShowMessageDialog(QStringLiteral("PICKING 전송"), 4,
                                                upperListNotice() + what +
                                                    QStringLiteral("\rPICKING 전송하시겠습니까?")) != 1)
            return;
    }
    showWait(true);

    if (!ticked.isEmpty()) {
        for (const int r : ticked) {
            const QString regdate = rowKeyDate(m, r);
            const qint64 saleNo = rowKeyNo(m, r);
            if (TextToInt64(m.cell(MasterCol::State, r)) > 1 || regdate.isEmpty() || saleNo == 0)
                break;
            // Each order is sent on its own, so a database error undoes that order and not those
            // sent before it. The desk is told only about orders really sent.
            try {
                const PickingSendOutcome out =
                    SendOrderToPicking(db, regdate, saleNo, TextToInt64(m.cell(MasterCol::MemberSrl, r)));
                if (out.result == PickingSendResult::Sent)
                    m_picking->pickingTextsStored();
            } catch (const DbError&) {
                // this order rolled back; the next one is still tried
            }
        }
        // Several orders may have left the list, so it is read again as a whole, which also clears
        // the ticks.
        guarded([&] { MasterGrid(); });
        afterPickingSend();
        return;
    }

    const int row = selectedRow(1);
    const QString regdate = rowKeyDate(m, row);
    const qint64 saleNo = rowKeyNo(m, row);
    // An order with a state above 1, or a blank row, is not sent; the wait panel is already up and
    // has to come down on this way out.
    if (TextToInt64(m.cell(MasterCol::State, row)) > 1 || regdate.isEmpty() || saleNo == 0) {
        showWait(false);
        return;
    }
    PickingSendOutcome out;
    try {
        out = SendOrderToPicking(db, regdate, saleNo, TextToInt64(m.cell(MasterCol::MemberSrl, row)));
    } catch (const DbError&) {
        afterPickingSend(); // rolled back
        return;
    }
    switch (out.result) {
    // The order has been removed or taken into picking in the meantime, so the list on screen is
    // out of date and is read again.
    case PickingSendResult::Gone:
    case PickingSendResult::InPicking:
        guarded([&] { MasterGrid(); });
        showWait(false);
        return;
    case PickingSendResult::PartnerBusy:
        // The wait panel goes first so that it does not stand behind the message.
        showWait(false);
        m_station.dialogs.ShowMessageDialog(
            QStringLiteral("피킹 전환"), 1,
            QStringLiteral(
                "해당 거래처는 현재 피킹 진행중인 주문이 있습니다.\r피킹 완료 후 피킹전환하세요."));
        return;
    case PickingSendResult::Sent:
        break;
    }
    m_picking->pickingTextsStored();
    ClearGrid(*m_detail);
    DetailSumGrid();
    // The row is looked up again by key, since pickingTextsStored has run since the row number was
    // taken.
    const int listed =
        m.findRow({{MasterCol::Regdate, regdate}, {MasterCol::SaleNo, QString::number(saleNo)}});
    if (listed > 0) {
        RemoveGridRow(m, listed);
        // The row that took its place is the one highlighted and the one shown.
        selectRow(1, std::min(listed, m.lastDataRow()));
    }
    afterPickingSend();
}

// Common ending after a send attempt: wait panel down, lines and strip emptied, then filled from
// the order now selected in the upper list. With the lower list active they stay empty.
void OrderBoard::afterPickingSend()
{
    showWait(false);
    ClearGrid(*m_detail);
    DetailSumGrid();
    CompanyClear();
    if (m_station.ActiveMaster != u"2" && rowKeyNo(*m_master1, selectedRow(1)) != 0)
        guarded([&] { showDetailOf(1, selectedRow(1)); });
}

// Completes the PDA order selected in the lower list once the user has confirmed.
void OrderBoard::btnpickingokClick()
{
    if (!m_picking)
        return;
    if (m_station.ActiveMaster != u"2") {
        m_station.dialogs.ShowMessageDialog(QStringLiteral("주문완료"), 1,
                                            QStringLiteral("주문완료할 PDA 주문 내역을 먼저 선택하세요."));
        return;
    }
    const GridModel& m = *m_master2;
    const int row = selectedRow(2);
    // Date and number are copied before the question is shown, so the order completed is the one
    // the user was asked about.
    const QString regdate = rowKeyDate(m, row);
    const qint64 saleNo = rowKeyNo(m, row);
    if (regdate.isEmpty() || saleNo == 0)
        return;
    // Completing books the order's amount on the partner's account: asked first.
    if (m_station.dialogs.ShowMessageDialog(QStringLiteral("주문완료"), 4,
                                            QStringLiteral("완료할 PDA 주문: ") + orderCaption(2, row) +
                                                QStringLiteral("\r주문을 완료하면 출고 처리되고 미수금에 "
                                                               "더해집니다.\r완료하시겠습니까?")) != 1)
        return;
    guarded([&] {
        // The board passes itself along so that the completion can report the order's change to
        // the lists.
        PickingPDAOK(m_station.db, *this, regdate, QString::number(saleNo), m_station.StaffSrl,
                     m_station.StaffName);
    });
}

} // namespace velmora
