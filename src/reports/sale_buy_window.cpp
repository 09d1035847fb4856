/*
 * Shows the records found by a search in a left grid and the lines of the selected record in a
 * right one. Page1MasterReload reads the totals and the first page; reaching the end of the scroll
 * bar makes fetchMoreRows continue with the stored filter and cursor. Selecting a row loads its
 * lines. The grid cells are the only copy of the records kept here, so selection, double click,
 * colours and printing read keys and codes back from cells, many of them in columns of zero width.
 */
#include "reports/sale_buy_window.h"

#include "core/database.h"
#include "core/message_dialogs.h"
#include "core/station.h"
#include "core/text.h"
#include "orders/quantity.h"
#include "printing/bill_print.h"
#include "printing/statement_print_dialog.h"
#include "reports/sale_buy_status.h"
#include "ui/choice_combo.h"
#include "ui/grid.h"
#include "ui/period.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QVBoxLayout>

namespace velmora {

namespace {

namespace M {
// Column positions of the records grid. masterCells, the headers and the width table list their
// values by position, so a new column must be added at the same place in all four.
enum {
    Empty,
    Number,
    Date,
    Company,
    Name,
    Amount,
    Side,
    LevelName,
    Regdate,
    Regtime,
    Member,
    Type,
    Way,
    Level,
    State,
    Factory,
    Discount,
    PickingNo,
    DeliveryDate,
    DeliveryTime,
    Kind,
    Count
};
}

namespace D {
// Column positions of the lines grid, shared by position with its headers, its widths and the row
// built in Page1DetailGrid. The order also matters to displayText, which tests ranges of columns.
enum {
    Goods,
    Name,
    Size,
    Price,
    OrderBox,
    OrderBall,
    OrderEa,
    OrderFlag,
    BallIn,
    BoxIn,
    DoneBox,
    DoneBall,
    DoneEa,
    DeliveryFlag,
    PriceFlag,
    OldOrder,
    OldDelivery,
    OldPrice,
    Amount,
    Count
};
}

// These texts are data as well as captions: the Side cell is compared with kInbound to choose the
// row colour, the table for the lines and the print direction.
const QString kInbound = QStringLiteral("입고처");
const QString kOutbound = QStringLiteral("출고처");

// Turns a record into cells in the order of enum M. Numbers and codes stay plain so they can be
// read back: the delivery date appears formatted in Date and unformatted in DeliveryDate, and the
// amount has no separators here.
QStringList masterCells(const SaleBuyRow& r)
{
    return {QString(),
            QString::number(r.number),
            FormatDateText(r.deliveryDate, QStringLiteral("-")),
            r.company,
            r.name,
            QString::number(r.amount),
            r.purchase ? kInbound : kOutbound,
            r.levelName,
            r.regdate,
            r.regtime,
            QString::number(r.memberSrl),
            QString::number(r.type),
            OrderWayText(r.orderType),
            QString::number(r.userLevel),
            QString::number(r.deliveryState),
            r.factoryType,
            r.discountCheck,
            QString::number(r.deliveryNo),
            r.deliveryDate,
            r.deliveryTime,
            r.type == 1 ? QStringLiteral("반품") : QStringLiteral("거래")};
}

} // namespace

// Builds the widgets and connections but queries nothing; the first search waits for the first
// show event. The closing fitLists call needs the layout, both grids and m_split, so it has to
// stay after them.
Tsalebuyf::Tsalebuyf(Station& station, QWidget* parent) : QDialog(parent), m_station(station)
{
    setWindowTitle(QStringLiteral("입고 및 출고 현황"));
    auto* layout = new QVBoxLayout(this);
    auto* filters = new QHBoxLayout;
    dtpdate1_1 = MakeDateEdit(this);
    dtpdate1_2 = MakeDateEdit(this);
    cbxusertype1 = new QComboBox(this);
    // The values "0", "1" and "2" are the codes of SaleBuyFilter::counterpart in text form;
    // Page1MasterReload converts the chosen one back to a number.
    FillChoices(cbxusertype1, {{QStringLiteral("0"), QStringLiteral("전 체")},
                               {QStringLiteral("1"), kInbound},
                               {QStringLiteral("2"), kOutbound}});
    cbxsaletype1 = new QComboBox(this);
    FillChoices(cbxsaletype1, {{QStringLiteral("0"), QStringLiteral("입고/출고")},
                               {QStringLiteral("1"), QStringLiteral("반 품")},
                               {QStringLiteral("2"), QStringLiteral("전 체")}});
    // Index 2 holds the value "2", so a new window lists normal records and returns together.
    cbxsaletype1->setCurrentIndex(2);
    txtkeyword = new QLineEdit(this);
    txtkeyword->setPlaceholderText(QStringLiteral("거래처명"));
    btnsearch1 = new QPushButton(QStringLiteral("조 회"), this);
    filters->addWidget(new QLabel(QStringLiteral("출고일자"), this));
    filters->addWidget(dtpdate1_1);
    filters->addWidget(new QLabel(QStringLiteral("~"), this));
    filters->addWidget(dtpdate1_2);
    filters->addWidget(cbxusertype1);
    filters->addWidget(cbxsaletype1);
    filters->addWidget(txtkeyword);
    filters->addWidget(btnsearch1);
    filters->addStretch();
    rdoa4 = new QRadioButton(QStringLiteral("A4용지"), this);
    rdothermal = new QRadioButton(QStringLiteral("감열지"), this);
    rdothermal->setChecked(true);
    // "A4용지" prints a customer's delivery or return as its 거래명세서; purchases always
    // go to the receipt printer.
    btnbillprint1 = new QPushButton(QStringLiteral("출 력"), this);
    btnclose = new QPushButton(QStringLiteral("닫 기"), this);
    filters->addWidget(rdoa4);
    filters->addWidget(rdothermal);
    filters->addWidget(btnbillprint1);
    filters->addWidget(btnclose);
    layout->addLayout(filters);

    auto* split = new QSplitter(Qt::Horizontal, this);
    auto* left = new QWidget(split);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    grdmaster1 = new Grid(M::Count, 1, 0, left);
    m_master = &grdmaster1->grid();
    m_master->setHeaders({QString(),
                          QStringLiteral("일련번호"),
                          QStringLiteral("주문일자"),
                          QStringLiteral("거래처명"),
                          QStringLiteral("내 용"),
                          QStringLiteral("금 액"),
                          QStringLiteral("구 분"),
                          QStringLiteral("회원등급"),
                          QStringLiteral("일자(regdate)"),
                          QStringLiteral("시간(regtime)"),
                          QStringLiteral("회원번호"),
                          QStringLiteral("거래구분"),
                          QStringLiteral("주문방법"),
                          QStringLiteral("회원등급코드"),
                          QStringLiteral("상태코드"),
                          QStringLiteral("최종단가적용"),
                          QStringLiteral("등급 할인율 적용"),
                          QStringLiteral("피킹순서"),
                          QStringLiteral("출고/입고일자"),
                          QStringLiteral("출고/입고 시간"),
                          QStringLiteral("거래구분")});
    // Columns of width 0 take no room but are still filled. Regdate, Number, Member and Type among
    // them are read by the handlers, so they cannot be dropped as unused.
    const int mw[M::Count] = {15, 0, 70, 105, 160, 70, 50, 0, 0, 0, 0, 0, 60, 0, 0, 0, 0, 0, 0, 0, 60};
    for (int c = 0; c < M::Count; ++c)
        m_master->setColumnWidth(c, mw[c]);
    m_master->setColumnAlignment(M::Amount, Qt::AlignRight | Qt::AlignVCenter);
    for (int c : {int(M::Side), int(M::Way), int(M::Kind)})
        m_master->setColumnAlignment(c, Qt::AlignCenter);
    // Changes only the text that is drawn. The cell keeps its plain digits, and an empty cell
    // stays empty.
    m_master->displayText = [](int col, int, const QString& text) {
        return col == M::Amount && !text.isEmpty() ? FormatThousands(text) : text;
    };
    // Colours by row, ignoring the column: inbound returns pale blue, outbound returns ochre,
    // other outbound records cream. Normal inbound rows and empty rows return no colour.
    m_master->cellColor = [this](int, int row) -> std::optional<QColor> {
        if (m_master->rowIsEmpty(row))
            return std::nullopt;
        const bool isReturn = m_master->cell(M::Type, row) == u"1";
        // The optional is spelled out because QColor and nullopt have no common type for the two
        // branches.
        if (m_master->cell(M::Side, row) == kInbound)
            return isReturn ? std::optional<QColor>(QColor(0xCF, 0xDF, 0xFA)) : std::nullopt;
        return isReturn ? QColor(0xE7, 0xCC, 0x7A) : QColor(0xFF, 0xF4, 0xE8);
    };
    leftLayout->addWidget(grdmaster1, 1);
    auto* totals = new QGridLayout;
    lblouttotalprice = new QLabel(QStringLiteral("0"), left);
    lbloutreturnprice = new QLabel(QStringLiteral("0"), left);
    lblintotalprice = new QLabel(QStringLiteral("0"), left);
    lblinreturnprice = new QLabel(QStringLiteral("0"), left);
    const QList<QPair<QString, QLabel*>> labels{{QStringLiteral("출고합계"), lblouttotalprice},
                                                {QStringLiteral("출고반품"), lbloutreturnprice},
                                                {QStringLiteral("입고합계"), lblintotalprice},
                                                {QStringLiteral("입고반품"), lblinreturnprice}};
    // Outbound on the first row, inbound on the second: in one row they were wider than
    // the list above them and took width the lines need.
    for (int i = 0; i < labels.size(); ++i) {
        labels[i].second->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        labels[i].second->setMinimumWidth(110);
        // Each total takes two grid columns, caption then value. For i = 3 the caption lands in
        // row 1, column 2 and the value in column 3.
        totals->addWidget(new QLabel(labels[i].first, left), i / 2, (i % 2) * 2);
        totals->addWidget(labels[i].second, i / 2, (i % 2) * 2 + 1);
    }
    // Column 4 holds nothing and takes the spare width, which keeps the totals together on the
    // left.
    totals->setColumnStretch(4, 1);
    leftLayout->addLayout(totals);

    grddetail1 = new Grid(D::Count, 1, 1, split);
    m_detail = &grddetail1->grid();
    m_detail->setHeaders(
        {QStringLiteral("품목번호"), QStringLiteral("품 명"), QStringLiteral("규 격"),
         QStringLiteral("단 가"), QStringLiteral("주 문 박 스 수 량"), QStringLiteral("주 문   볼  수 량"),
         QStringLiteral("주 문 낱 개 수 량"), QStringLiteral("주문수정Flag"), QStringLiteral("볼입량"),
         QStringLiteral("박스입량"), QStringLiteral("완 료 박 스 수 량"), QStringLiteral("완 료  볼  수 량"),
         QStringLiteral("완 료 낱 개 수 량"), QStringLiteral("출고수정Flag"), QStringLiteral("가격수정Flag"),
         QStringLiteral("수정전주문수량"), QStringLiteral("수정전출고수량"), QStringLiteral("수정전단가"),
         QStringLiteral("품목합계금액")});
    const int dw[D::Count] = {0, 145, 80, 50, 45, 50, 45, 0, 0, 0, 45, 45, 45, 0, 0, 0, 0, 0, 85};
    for (int c = 0; c < D::Count; ++c)
        m_detail->setColumnWidth(c, dw[c]);
    for (int c : {int(D::Price), int(D::OrderBox), int(D::OrderBall), int(D::OrderEa), int(D::DoneBox),
                  int(D::DoneBall), int(D::DoneEa), int(D::Amount)})
        m_detail->setColumnAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    // The ranges cover columns 3 to 6 and 10 to 12, plus the amount. The item number, pack sizes,
    // flags and old values outside them are shown as stored.
    m_detail->displayText = [](int col, int, const QString& text) {
        const bool number = (col >= D::Price && col <= D::OrderEa) ||
                            (col >= D::DoneBox && col <= D::DoneEa) || col == D::Amount;
        return number && !text.isEmpty() ? FormatThousands(text) : text;
    };
    // Fixes the records at index 0 and the lines at index 1, the order assumed by the stretch
    // factors and by setSizes in fitLists.
    split->addWidget(left);
    split->addWidget(grddetail1);
    // A wider window gives the lines the rest.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    m_split = split;
    // Dragging the divider emits this signal, while setSizes does not, so fitLists does not switch
    // itself off.
    connect(split, &QSplitter::splitterMoved, this, [this] { m_splitMoved = true; });
    // Queued, so fitLists runs from the event loop after the header has finished its change. It
    // may resize the whole window, which should not happen in the middle of a column resize.
    for (Grid* g : {grdmaster1, grddetail1})
        connect(g->horizontalHeader(), &QHeaderView::sectionResized, this, &Tsalebuyf::fitLists,
                Qt::QueuedConnection);
    layout->addWidget(split, 1);

    // Belongs to no layout, so it can float above the lists; Page1MasterReload sizes and centres
    // it before each showing.
    pnlwait =
        new QLabel(QStringLiteral("조회 중 입니다...\n다소 시간이 걸릴 수 있으니 잠시 기다려 주세요."), this);
    pnlwait->setAlignment(Qt::AlignCenter);
    pnlwait->setStyleSheet(
        QStringLiteral("QLabel { background: #fffbe0; border: 1px solid #a0a0a0; padding: 16px; }"));
    pnlwait->hide();

    // In a dialog, Enter would otherwise press one of these buttons on top of the search that
    // returnPressed already starts from the keyword field.
    for (QPushButton* b : {btnsearch1, btnbillprint1, btnclose})
        b->setAutoDefault(false);
    connect(btnsearch1, &QPushButton::clicked, this, &Tsalebuyf::btnsearch1Click);
    // A long list grows by a page when the user reaches its end.
    connect(grdmaster1->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // A list that fits has a maximum of 0, so the test for value > 0 keeps it, and a bar
        // jumping back to the top, from asking for a page.
        if (value > 0 && value == grdmaster1->verticalScrollBar()->maximum())
            fetchMoreRows();
    });
    connect(txtkeyword, &QLineEdit::returnPressed, this, &Tsalebuyf::btnsearch1Click);
    connect(grdmaster1, &Grid::rowChanged, this, [this](int, int row) { grdmaster1RowChanging(row); });
    connect(grdmaster1, &Grid::cellDoubleClicked, this, &Tsalebuyf::grdmaster1DblClickCell);
    connect(btnbillprint1, &QPushButton::clicked, this, &Tsalebuyf::btnbillprint1Click);
    connect(btnclose, &QPushButton::clicked, this, &QDialog::reject);
    // Sets the starting size first; fitLists then widens it only if the columns need more.
    resize(1280, 720);
    fitLists();
}

Tsalebuyf::~Tsalebuyf() = default;

// Show events also come when a hidden window is shown again. m_shown limits the initial search to
// the first one, so later the user's dates and list remain.
void Tsalebuyf::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_shown)
        FormShow();
}

void Tsalebuyf::FormShow()
{
    // Set before the reload, which processes events: a show event arriving in the meantime must
    // not start a second initial search.
    m_shown = true;
    // Asked for once and used for both ends, so the first list covers exactly one day even if
    // midnight passes in between.
    const QDate today = ServerToday(m_station.db);
    dtpdate1_1->setDate(today);
    dtpdate1_2->setDate(today);
    Page1MasterReload();
}

// With columns needing 560 and 700, a handle of 5 and side margins of 9, room is 1283. A window
// 1280 wide grows to 1283, and the splitter gets 560 and 700. Once the user has moved the divider,
// nothing is adjusted any more.
void Tsalebuyf::fitLists()
{
    if (m_splitMoved)
        return;
    const int left = grdmaster1->widthForColumns(), lines = grddetail1->widthForColumns();
    const QMargins margins = layout()->contentsMargins();
    const int room = margins.left() + left + m_split->handleWidth() + lines + margins.right();
    if (width() < room) {
        QSize wanted(room, height());
        // The screen limits the growth. Whatever is then missing is taken from the lines, since
        // the records keep their full width below.
        if (const QScreen* shown = screen())
            wanted = wanted.boundedTo(shown->availableSize());
        resize(wanted);
    }
    // Reads the width again, because the resize above may have changed it.
    const int splitWidth = width() - margins.left() - margins.right();
    m_split->setSizes({left, std::max(0, splitWidth - m_split->handleWidth() - left)});
}

// Old rows and totals are blanked first, so the wait label does not stand over results of another
// search. The filter is then taken from the fields, the totals and first page are read, and the
// last loaded row is selected.
void Tsalebuyf::Page1MasterReload()
{
    ClearGrid(*m_master);
    ClearGrid(*m_detail);
    ClearFooter(*m_detail);
    for (QLabel* l : {lblouttotalprice, lbloutreturnprice, lblintotalprice, lblinreturnprice})
        l->setText(QStringLiteral("0"));
    pnlwait->adjustSize();
    pnlwait->move((width() - pnlwait->width()) / 2, (height() - pnlwait->height()) / 2);
    pnlwait->show();
    pnlwait->raise();
    // Lets the label be painted before the queries block the thread. User input is held back, so a
    // click cannot start another reload inside this one.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    SaleBuyFilter f;
    f.from = dtpdate1_1->date().toString(QStringLiteral("yyyyMMdd"));
    f.to = dtpdate1_2->date().toString(QStringLiteral("yyyyMMdd"));
    f.counterpart = int(TextToInt64(ChosenValue(cbxusertype1)));
    f.recordKind = int(TextToInt64(ChosenValue(cbxsaletype1)));
    f.keyword = txtkeyword->text().trimmed();
    // Later pages must use the conditions of this search. The fields cannot serve for that: the
    // user may edit them, and the keyword is cleared below.
    m_filter = f;
    // Keys and waiting rows of the previous search mean nothing under a new filter.
    m_cursor = {};
    // Filling the grid and selecting its last row can move the scroll bar to its end, which would
    // otherwise fetch the next page at once.
    m_filling = true;
    try {
        // Read separately because the totals cover the whole list: with 2500 matches and a page of
        // 1000, the labels already count all 2500. Both reads finish before the labels are set, so
        // a failed one leaves them at 0.
        const SaleBuyTotals totals = ReadSaleBuyTotals(m_station.db, f);
        std::vector<QStringList> rows;
        for (const SaleBuyRow& r : ReadSaleBuyPage(m_station.db, f, m_cursor, pageRows))
            rows.push_back(masterCells(r));
        m_master->setDataRows(std::move(rows));
        lblouttotalprice->setText(FormatThousands(totals.outTotal));
        lbloutreturnprice->setText(FormatThousands(totals.outReturn));
        lblintotalprice->setText(FormatThousands(totals.inTotal));
        lblinreturnprice->setText(FormatThousands(totals.inReturn));
    } catch (const std::exception&) {
        ClearGrid(*m_master);
        m_cursor = {};
        // An empty cursor alone would look like a list not yet started, and scrolling would read
        // from its first row. Marking both sides done makes atEnd true.
        m_cursor.in.done = m_cursor.out.done = true;
    }
    // The last row loaded so far, which in a long list is the end of the first page and not of the
    // whole list.
    const int last = m_master->lastDataRow();
    grdmaster1->setCurrentCell(M::Company, last);
    // Called directly so the lines are loaded even when setCurrentCell leaves the current row
    // unchanged. With no records found, it clears the lines.
    grdmaster1RowChanging(last);
    grdmaster1->setFocus();
    // Reached after a failed read too, because the exception was caught above; a flag left set
    // would stop paging for good.
    m_filling = false;
    // The name applies to one search only: the next one covers all partners again unless a new
    // name is entered.
    txtkeyword->clear();
    pnlwait->hide();
}

// Appends below the existing rows and leaves the selection and totals alone, since the totals
// already include these records. The flag keeps scroll changes caused by the appending from
// calling it again.
void Tsalebuyf::fetchMoreRows()
{
    if (m_filling || m_cursor.atEnd())
        return;
    m_filling = true;
    try {
        // The page is read completely before its first row is appended, so a failed read adds
        // nothing.
        for (const SaleBuyRow& r : ReadSaleBuyPage(m_station.db, m_filter, m_cursor, pageRows))
            m_master->setRowCells(m_master->appendRow(), masterCells(r));
    } catch (const std::exception&) {
        // Rows already shown stay, but the list counts as ended, and scrolling does not repeat the
        // failed query until a new search.
        m_cursor = {};
        m_cursor.in.done = m_cursor.out.done = true;
    }
    m_filling = false;
}

void Tsalebuyf::btnsearch1Click()
{
    Page1MasterReload();
}

// Clears the grid and footer before reading, so lines of one record are not left under another
// while or after the query runs.
void Tsalebuyf::Page1DetailGrid(const QString& date, qint64 number, const QString& side)
{
    ClearGrid(*m_detail);
    ClearFooter(*m_detail);
    try {
        const SaleBuyLines lines = ReadSaleBuyLines(m_station.db, date, number, side == u"1");
        std::vector<QStringList> rows;
        rows.reserve(lines.lines.size());
        for (const SaleBuyLine& l : lines.lines) {
            // Ordered and delivered quantities are split with the same box and pack contents, so
            // their columns can be compared side by side.
            const QuantitySplit o = SplitQuantity(l.orderQuantity, l.boxInEa, l.ballInEa);
            const QuantitySplit d = SplitQuantity(l.deliveryQuantity, l.boxInEa, l.ballInEa);
            // Follows the order of enum D. The order price fills both Price and OldPrice, while
            // Amount was computed from the delivery price, so the price shown times the delivered
            // quantity need not give the amount.
            rows.push_back({QString::number(l.goodsSrl), l.goodsName, l.standardSize,
                            QString::number(l.orderPrice), QString::number(o.cases), QString::number(o.packs),
                            QString::number(o.pieces), QStringLiteral("0"), QString::number(l.ballInEa),
                            QString::number(l.boxInEa), QString::number(d.cases), QString::number(d.packs),
                            QString::number(d.pieces), QStringLiteral("0"), QStringLiteral("0"),
                            QString::number(l.orderQuantity), QString::number(l.deliveryQuantity),
                            QString::number(l.orderPrice), QString::number(l.amount)});
        }
        m_detail->setDataRows(std::move(rows));
        // Taken after setDataRows, because the footer is the last row and its index depends on how
        // many lines were set.
        const int footer = m_detail->RowCount() - 1;
        m_detail->setCell(D::OrderBox, footer, QStringLiteral("합계 금액"));
        m_detail->setCell(D::OrderEa, footer, FormatThousands(lines.total));
    } catch (const std::exception&) {
        // A failed read shows as an empty grid without a message, the same as a record that has no
        // lines.
        ClearGrid(*m_detail);
        ClearFooter(*m_detail);
    }
}

void Tsalebuyf::grdmaster1RowChanging(int row)
{
    if (!m_master->isDataRow(row) || m_master->rowIsEmpty(row)) {
        ClearGrid(*m_detail);
        ClearFooter(*m_detail); // nothing found: no total of the lines shown before
        return;
    }
    // Regdate and number together identify the record, and the side picks the table, as a purchase
    // and a sale may carry the same number.
    Page1DetailGrid(m_master->cell(M::Regdate, row), TextToInt64(m_master->cell(M::Number, row)),
                    m_master->cell(M::Side, row) == kInbound ? QStringLiteral("1") : QStringLiteral("2"));
}

void Tsalebuyf::grdmaster1DblClickCell(int, int row)
{
    // A member number of 0 means there is no partner to search for, so the double click does
    // nothing.
    if (!m_master->isDataRow(row) || TextToInt64(m_master->cell(M::Member, row)) == 0)
        return;
    // Copied to the field before the reload empties the grid it comes from. The dates and both
    // choices stay as set, and the keyword matches as a prefix, so "AB" also brings records of
    // "ABC".
    txtkeyword->setText(m_master->cell(M::Company, row));
    Page1MasterReload();
}

void Tsalebuyf::btnbillprint1Click()
{
    const int row = grdmaster1->currentGridRow();
    if (!m_master->isDataRow(row) || m_master->rowIsEmpty(row))
        return;
    // A delivery or return to a customer prints its statement on A4.
    if (rdoa4->isChecked() && m_master->cell(M::Side, row) != kInbound) {
        PrintTradeStatement(m_station, m_master->cell(M::Regdate, row),
                            TextToInt64(m_master->cell(M::Number, row)), this);
        return;
    }
    BillRequest request;
    request.memberSrl = TextToInt64(m_master->cell(M::Member, row));
    request.regdate = m_master->cell(M::Regdate, row);
    // Holds the purchase number for an inbound record; the direction set below tells the two
    // apart.
    request.saleNo = TextToInt64(m_master->cell(M::Number, row));
    request.recordState = QStringLiteral("3");
    request.direction =
        m_master->cell(M::Side, row) == kInbound ? QStringLiteral("IN") : QStringLiteral("OUT");
    try {
        // A failed read is reported here, unlike in the lists, because otherwise the user would
        // simply get no paper.
        RouteBillPrint(m_station, request);
    } catch (const DbError& e) {
        m_station.dialogs.ShowMessageDialog(QStringLiteral("출 력"), 3,
                                            QStringLiteral("출력할 자료를 읽지 못했습니다.\r") + e.text());
    }
}

} // namespace velmora
