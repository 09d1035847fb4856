/*
 * Runs the order entry dialog: the user picks goods by category or search, types prices and
 * quantities, and saves, changes or cancels an order. m_lines holds the order; the sale grid is a
 * view of it, row for line, redrawn by showLine or showLines and summed by SaleSumGrid. Opening
 * goes from FormShow through MemberQry to MemberSelect, which loads an open order together with
 * its snapshot in m_loaded. btnsaleokClick hands lines and snapshot to SaveSaleOrder and takes the
 * new snapshot back. The labels for order code and state are read back as data, so their texts
 * matter to the logic.
 */
#include "orders/sale_form_window.h"

#include "board/order_board_listener.h"
#include "core/grid_model.h"
#include "core/message_dialogs.h"
#include "core/station.h"
#include "core/text.h"
#include "orders/order_entry.h"
#include "orders/order_lines.h"
#include "ui/field_edit.h"
#include "orders/return_checks.h"
#include "ui/grid.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace velmora {

namespace {

const QString SumCaption = QStringLiteral("    합계금액 ");

// With editable false, no key or click opens an editor. The order grid allows typing, but
// m_sale->canEdit still decides cell by cell.
Grid* makeGrid(GridModel* model, bool editable)
{
    auto* view = new Grid(model);
    view->setSelectionBehavior(QAbstractItemView::SelectItems);
    view->setEditTriggers(editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                         QAbstractItemView::AnyKeyPressed
                                   : QAbstractItemView::NoEditTriggers);
    return view;
}

// A width of 0 keeps a number column in the model, where the click handlers read it, without
// giving it room on screen.
void applyWidths(GridModel* m, const QList<int>& widths)
{
    for (int c = 0; c < widths.size(); ++c)
        m->setColumnWidth(c, widths.at(c));
}

// Cells of the lists hold numbers read from the database; an unreadable one counts 0.
qint64 cellInt(const GridModel& m, int col, int row)
{
    bool ok = false;
    const qint64 v = IntTextOr(m.cell(col, row).trimmed(), QStringLiteral("0")).toLongLong(&ok);
    return ok ? v : 0;
}
QString cellIntText(const GridModel& m, int col, int row) { return IntTextOr(m.cell(col, row).trimmed(), QStringLiteral("0")); }

QPushButton* button(const QString& caption)
{
    auto* b = new QPushButton(caption);
    b->setAutoDefault(false); // Enter belongs to the edits and grids
    return b;
}

} // namespace

// The models are made first because the grids are built over them, and the display and edit hooks
// are set before any data arrives. Nothing is read from the database here; that starts with
// FormShow.
Tsaleformf::Tsaleformf(Station& station, OrderBoardListener& board, QWidget* parent)
    : QDialog(parent), m_station(station), m_board(board), m_menu(new GridModel(2, 1, 0, this)),
      m_menuItem(new GridModel(3, 1, 0, this)), m_goods(new GridModel(GoodsCol::Count, 1, 0, this)),
      m_sale(new GridModel(SaleCol::Count, 1, 1, this))
{
    setWindowTitle(QStringLiteral("주문 입력"));
    resize(1180, 720); // within a 1366×768 screen with its title bar

    m_menu->setHeaders({QStringLiteral("대분류번호"), QStringLiteral("대분류명")});
    applyWidths(m_menu, {0, 170});
    m_menuItem->setHeaders({QStringLiteral("대분류번호"), QStringLiteral("소분류번호"), QStringLiteral("소분류명")});
    applyWidths(m_menuItem, {0, 0, 170});
    m_goods->setHeaders(GoodsHeaders());
    applyWidths(m_goods, GoodsWidths());
    m_goods->setColumnAlignment(GoodsCol::Price, Qt::AlignRight | Qt::AlignVCenter);
    // Formats the shown text alone. The cell keeps its plain digits, which btnaddClick later
    // passes on through GoodsPickOf.
    m_goods->displayText = [this](int col, int row, const QString& text) {
        if (col == GoodsCol::Price && row >= m_goods->firstDataRow() && !text.isEmpty())
            return FormatThousands(text);
        return text;
    };
    m_sale->setHeaders(SaleHeaders());
    applyWidths(m_sale, SaleWidths());
    for (int c = SaleCol::Price; c <= SaleCol::Pieces; ++c)
        m_sale->setColumnAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    // The row bounds leave out the header and the sum row. The total needs no help here, since
    // SaleSumGrid writes it with its separators already in place.
    m_sale->displayText = [this](int col, int row, const QString& text) {
        if (col >= SaleCol::Price && col <= SaleCol::Pieces && row >= m_sale->firstDataRow() &&
            row <= m_sale->lastDataRow() && !text.isEmpty())
            return FormatThousands(text);
        return text;
    };
    // Colours the four typed columns by the row's Loaded cell: yellow for 0, white for 1. The
    // empty line row has neither value and gets no colour of its own.
    m_sale->cellColor = [this](int col, int row) -> std::optional<QColor> {
        if (col < SaleCol::Price || col > SaleCol::Pieces || row < m_sale->firstDataRow() ||
            row > m_sale->lastDataRow())
            return std::nullopt;
        const QString flag = m_sale->cell(SaleCol::Loaded, row);
        if (flag == u"0")
            return QColor(Qt::yellow);
        if (flag == u"1")
            return QColor(Qt::white);
        return std::nullopt;
    };
    m_sale->canEdit = [this](int col, int row) { return grdsaleCanEditCell(col, row); };
    // The order logic takes or refuses what was typed and has already shown the whole
    // line (carries included) when the grid stores the cell.
    m_sale->validate = [this](int col, int row, const QString& text) -> std::optional<QString> {
        if (!grdsaleCellValidate(col, row, text))
            return std::nullopt;
        return m_sale->cell(col, row);
    };

    // --- top: partner, receivable, order code and state, kind ---
    auto* top = new QHBoxLayout;
    txtcompany = new QLineEdit;
    txtcompany->setReadOnly(true);
    txtcompany->setMinimumWidth(220);
    auto* btnsearchmember = button(QStringLiteral("조 회"));
    lbltotaltab = new QLabel(QStringLiteral("0"));
    lbltotaltab->setMinimumWidth(100);
    lbltotaltab->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbltotaltab->setFrameShape(QFrame::StyledPanel);
    lblordercode = new QLabel;
    lblordercode->setMinimumWidth(120);
    lblordercode->setFrameShape(QFrame::StyledPanel);
    lblstate = new QLabel;
    lblstate->setMinimumWidth(80);
    lblstate->setStyleSheet(QStringLiteral("font-weight: bold; color: #b00000"));
    rdoout = new QRadioButton(QStringLiteral("출 고"));
    rdooutreturn = new QRadioButton(QStringLiteral("반 품"));
    // Outbound is the starting kind. kind() looks at the return button, so one of the two has to
    // be checked from the start.
    rdoout->setChecked(true);
    top->addWidget(new QLabel(QStringLiteral("거래처")));
    top->addWidget(txtcompany);
    top->addWidget(btnsearchmember);
    top->addSpacing(12);
    top->addWidget(new QLabel(QStringLiteral("미수잔액")));
    top->addWidget(lbltotaltab);
    top->addSpacing(12);
    top->addWidget(new QLabel(QStringLiteral("주문번호")));
    top->addWidget(lblordercode);
    top->addWidget(lblstate);
    top->addStretch();
    top->addWidget(rdoout);
    top->addWidget(rdooutreturn);

    // --- left: categories; right: goods search and list, then the order ---
    grdmenu = makeGrid(m_menu, false);
    grdmenuitem = makeGrid(m_menuItem, false);
    auto* cats = new QSplitter(Qt::Vertical);
    cats->addWidget(grdmenu);
    cats->addWidget(grdmenuitem);

    txtkeywordgoods = new QLineEdit;
    txtkeywordgoods->setPlaceholderText(QStringLiteral("품명 또는 바코드"));
    btnssearchgoods = button(QStringLiteral("조 회"));
    btnadd = button(QStringLiteral("추 가"));
    auto* search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("품목검색")));
    search->addWidget(txtkeywordgoods, 1);
    search->addWidget(btnssearchgoods);
    search->addWidget(btnadd);
    grdgoods = makeGrid(m_goods, false);
    // The window sees the list's keys before the grid does, so Enter and Space can add or check
    // goods; see eventFilter.
    grdgoods->installEventFilter(this);
    auto* goodsBox = new QWidget;
    auto* gl = new QVBoxLayout(goodsBox);
    gl->setContentsMargins(0, 0, 0, 0);
    gl->addLayout(search);
    gl->addWidget(grdgoods);

    grdsale = makeGrid(m_sale, true);
    grdsale->setEnterMovesToNextEditable(true);
    btnsaledel = button(QStringLiteral("선택품목삭제"));
    btnsaleok = button(QStringLiteral("주문저장"));
    btnsalecancel = button(QStringLiteral("주문취소"));
    btnclose = button(QStringLiteral("확 인"));
    auto* actions = new QHBoxLayout;
    actions->addWidget(btnsaledel);
    actions->addStretch();
    actions->addWidget(btnsaleok);
    actions->addWidget(btnsalecancel);
    actions->addWidget(btnclose);
    auto* saleBox = new QWidget;
    auto* sl = new QVBoxLayout(saleBox);
    sl->setContentsMargins(0, 0, 0, 0);
    sl->addWidget(grdsale);
    sl->addLayout(actions);

    auto* right = new QSplitter(Qt::Vertical);
    right->addWidget(goodsBox);
    right->addWidget(saleBox);
    auto* middle = new QSplitter(Qt::Horizontal);
    middle->addWidget(cats);
    middle->addWidget(right);
    middle->setStretchFactor(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(middle, 1);

    // --- item panel ---
    pnlfixadd = new QFrame(this);
    // The panel is a child of the window but belongs to no layout, so it floats over the grids;
    // btnaddClick centres and raises it each time.
    pnlfixadd->setFrameShape(QFrame::Box);
    // Child widgets are transparent by default; without a filled background the grids would show
    // through the panel.
    pnlfixadd->setAutoFillBackground(true);
    auto* fl = new QGridLayout(pnlfixadd);
    lblfixtitle = new QLabel;
    lblfixtitle->setStyleSheet(QStringLiteral("font-weight: bold"));
    fl->addWidget(lblfixtitle, 0, 0, 1, 4);
    txtfixprice = new QLineEdit;
    txtfixbox = new QLineEdit;
    txtfixball = new QLineEdit;
    txtfixea = new QLineEdit;
    const QList<std::pair<QString, QLineEdit*>> boxes{{QStringLiteral("단 가"), txtfixprice},
                                                      {QStringLiteral("박스수량"), txtfixbox},
                                                      {QStringLiteral("볼 수량"), txtfixball},
                                                      {QStringLiteral("낱개수량"), txtfixea}};
    for (int i = 0; i < boxes.size(); ++i) {
        fl->addWidget(new QLabel(boxes.at(i).first), 1 + i, 0);
        fl->addWidget(boxes.at(i).second, 1 + i, 1, 1, 3);
        boxes.at(i).second->setAlignment(Qt::AlignRight);
        boxes.at(i).second->setMaxLength(11); // "999,999,999"
        LatinField(boxes.at(i).second);
    }
    btnfixadd = button(QStringLiteral("입 력"));
    btnfixcancel = button(QStringLiteral("취 소"));
    btnfixadd->installEventFilter(this); // Enter on "입 력" adds the item
    fl->addWidget(btnfixadd, 5, 2);
    fl->addWidget(btnfixcancel, 5, 3);
    pnlfixadd->resize(300, 190);
    pnlfixadd->hide();

    // --- events ---
    connect(grdmenu, &Grid::cellClicked, this, &Tsaleformf::grdmenuClickCell);
    connect(grdmenuitem, &Grid::cellClicked, this, &Tsaleformf::grdmenuitemClickCell);
    connect(grdgoods, &Grid::cellDoubleClicked, this, &Tsaleformf::grdgoodsDblClickCell);
    connect(btnssearchgoods, &QPushButton::clicked, this, &Tsaleformf::btnssearchgoodsClick);
    connect(txtkeywordgoods, &QLineEdit::returnPressed, this, &Tsaleformf::btnssearchgoodsClick);
    connect(btnadd, &QPushButton::clicked, this, &Tsaleformf::btnaddClick);
    connect(btnfixadd, &QPushButton::clicked, this, &Tsaleformf::btnfixaddClick);
    connect(btnfixcancel, &QPushButton::clicked, this, &Tsaleformf::btnfixcancelClick);
    // Enter in the last field moves to the add button, and a second Enter there adds the item.
    // qOverload<>() picks the setFocus() that takes no argument.
    connect(txtfixea, &QLineEdit::returnPressed, btnfixadd, qOverload<>(&QWidget::setFocus));
    // Connected to clicked, not toggled: FormClear also checks rdoout from code, and that must not
    // start an order lookup.
    connect(rdoout, &QRadioButton::clicked, this, &Tsaleformf::rdooutClick);
    connect(rdooutreturn, &QRadioButton::clicked, this, &Tsaleformf::rdooutClick);
    connect(btnsaledel, &QPushButton::clicked, this, &Tsaleformf::btnsaledelClick);
    connect(btnsaleok, &QPushButton::clicked, this, &Tsaleformf::btnsaleokClick);
    connect(btnsalecancel, &QPushButton::clicked, this, &Tsaleformf::btnsalecancelClick);
    connect(btnclose, &QPushButton::clicked, this, &Tsaleformf::btncloseClick);

    // Puts the caption into the sum row before any order is loaded.
    SaleSumGrid();
}

Tsaleformf::~Tsaleformf() = default;

// Remembers what to open and reads nothing. It has to be called before the window is first shown,
// because FormShow runs once and is what loads the partner and the order.
void Tsaleformf::setPartner(qint64 memberSrl, const QString& company, const QString& orderCode)
{
    m_memberSrl = memberSrl;
    txtcompany->setText(company);
    m_orderCode = orderCode;
}

// A window can get several show events, for example when it is restored after being minimised. The
// flag keeps FormShow from running again and reloading over lines that were typed meanwhile.
void Tsaleformf::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void Tsaleformf::keyPressEvent(QKeyEvent* event)
{
    // QDialog would reject and close on Escape, passing by the save in btncloseClick. Here Escape
    // leads back to the search field instead.
    if (event->key() == Qt::Key_Escape) {
        txtkeywordgoods->setFocus();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Returning true swallows the key, so the grid or button does not act on it a second time. Other
// keys take their normal way.
bool Tsaleformf::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == grdgoods && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            grdgoodsKeyDown(key);
            return true;
        }
    }
    if (watched == btnfixadd && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            btnfixaddClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Tsaleformf::requestClose()
{
    // accept() runs from the event loop, so the handler that asked for it finishes first. That
    // matters when MemberQry asks during showEvent, before exec() has started its loop. A window
    // that is not visible gets the flag and no accept().
    m_closeRequested = true;
    if (isVisible())
        QTimer::singleShot(0, this, &QDialog::accept);
}

// The sale type as stored: 0 outbound, 1 return.
qint64 Tsaleformf::kind() const { return rdooutreturn->isChecked() ? 1 : 0; }

// ---------------------------------------------------------------- showing and clearing

void Tsaleformf::FormShow()
{
    // FormClear has to come before MemberQry: it selects the first category and subcategory, and
    // MemberSelect repeats the goods query for that choice with the partner's pricing. An empty
    // order code is passed on as 0.
    m_orderStatus = QStringLiteral("0");
    FormClear(QStringLiteral("0"));
    if (m_memberSrl > 0)
        MemberQry(m_memberSrl, m_orderCode.trimmed().isEmpty() ? QStringLiteral("0") : m_orderCode);
    txtkeywordgoods->setFocus();
}

// Mode 1 does nothing. Mode 2 drops the partner, the lines and the loaded snapshot but keeps the
// lists. Any other mode, such as the 0 from FormShow, resets the receivable and reloads the
// categories, leaving partner and lines alone.
void Tsaleformf::FormClear(const QString& mode)
{
    if (mode == u"1")
        return;
    if (mode == u"2") {
        m_memberSrl = 0;
        m_factoryType.clear();
        m_discountCheck.clear();
        m_userLevel.clear();
        lbltotaltab->setText(QStringLiteral("0"));
        lblordercode->clear();
        txtcompany->clear();
        rdoout->setChecked(true);
        m_lines.clear();
        m_loaded.reset();
        showLines();
        // The listed prices were worked out for the partner just dropped, so they are set to 0
        // while the goods stay listed.
        for (int r = m_goods->firstDataRow(); r <= m_goods->lastDataRow(); ++r)
            m_goods->setCell(GoodsCol::Price, r, QStringLiteral("0"));
        txtcompany->setFocus();
        return;
    }
    lbltotaltab->setText(QStringLiteral("0"));
    ClearGrid(*m_menu);
    try {
        std::vector<QStringList> rows = MenuRows(m_station.db);
        if (!rows.empty())
            m_menu->setDataRows(std::move(rows));
    } catch (const DbError&) {
        // the list stays empty
    }
    // Selecting a cell from code is not a click, so the click handler is called directly; it fills
    // the subcategories, which in turn fill the goods. With an empty category list it returns at
    // once, since the cell reads 0.
    grdmenu->setCurrentCell(1, m_menu->firstDataRow());
    grdmenuClickCell(1, m_menu->firstDataRow());
}

// ---------------------------------------------------------------- categories and goods

void Tsaleformf::grdmenuClickCell(int, int row)
{
    // A number of 0 marks the empty row that stands in an empty list, so clicking it queries
    // nothing.
    if (row < m_menu->firstDataRow() || cellInt(*m_menu, 0, row) == 0)
        return;
    ClearGrid(*m_menuItem);
    try {
        std::vector<QStringList> rows = MenuItemRows(m_station.db, cellInt(*m_menu, 0, row));
        if (!rows.empty())
            m_menuItem->setDataRows(std::move(rows));
    } catch (const DbError&) {
        // The subcategory list stays empty, while the goods list and the remembered subcategory
        // remain as they were.
        return;
    }
    grdmenuitem->setCurrentCell(2, m_menuItem->firstDataRow());
    grdmenuitemClickCell(2, m_menuItem->firstDataRow());
}

void Tsaleformf::grdmenuitemClickCell(int, int row)
{
    if (row < m_menuItem->firstDataRow() || cellInt(*m_menuItem, 0, row) == 0)
        return;
    // Kept so that a search without a keyword, or a change of partner or kind, can repeat the
    // query for the same subcategory.
    m_menuSrl = cellIntText(*m_menuItem, 0, row);
    m_menuItemSrl = cellIntText(*m_menuItem, 1, row);
    GoodsQry(m_menuSrl, m_menuItemSrl, QStringLiteral("0"));
}

void Tsaleformf::btnssearchgoodsClick()
{
    if (!txtkeywordgoods->text().trimmed().isEmpty())
        GoodsQry(QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("1"));
    else
        GoodsQry(m_menuSrl, m_menuItemSrl, QStringLiteral("0"));
    // Cleared only after GoodsQry, which reads the keyword from this field itself.
    txtkeywordgoods->clear();
    grdgoods->setFocus();
}

void Tsaleformf::GoodsQry(const QString& menuSrl, const QString& menuItemSrl, const QString& mode)
{
    // The old list goes first, so each early return below leaves an empty list without check
    // boxes, and not goods that belong to another query.
    ClearGrid(*m_goods);
    m_goods->setCheckColumn(GoodsCol::Check, false);
    const bool bySubcategory = mode == u"0";
    if (bySubcategory && (TextToInt64(menuSrl) == 0 || TextToInt64(menuItemSrl) == 0))
        return;
    const QString keyword = txtkeywordgoods->text().trimmed();
    if (mode == u"1" && keyword.isEmpty())
        return;
    // Pricing comes from the window's own fields, so they must be set before this runs. Without a
    // partner a null pointer is passed instead.
    const PartnerPricing pricing{m_memberSrl, m_factoryType, m_userLevel};
    try {
        std::vector<QStringList> rows =
            GoodsRows(m_station.db, m_memberSrl > 0 ? &pricing : nullptr,
                      bySubcategory ? GoodsQueryMode::Subcategory : GoodsQueryMode::Keyword, TextToInt64(menuSrl),
                      TextToInt64(menuItemSrl), keyword);
        if (rows.empty())
            return;
        m_goods->setDataRows(std::move(rows));
    } catch (const DbError&) {
        m_station.dialogs.ShowMessageDialog(QStringLiteral("품목 조회"), 3,
                                            QStringLiteral("품목을 조회할 수 없습니다!\r잠시 후 다시 조회하세요!"));
        return;
    } catch (const NumberRangeError&) {
        // A stored discount rate beyond any number: no price can be shown for the list.
        m_station.dialogs.ShowMessageDialog(
            QStringLiteral("품목 조회"), 3,
            QStringLiteral("저장된 할인율이 잘못되어 가격을 계산할 수 없습니다.\r할인율관리에서 이 거래처의 "
                           "할인율을 고치세요."));
        return;
    }
    // fresh rows come unchecked
    m_goods->setCheckColumn(GoodsCol::Check, cellInt(*m_goods, GoodsCol::GoodsSrl, m_goods->firstDataRow()) > 0);
}

// ---------------------------------------------------------------- partner and stored order

void Tsaleformf::MemberQry(qint64 memberSrl, const QString& orderCode)
{
    // Reads the partner, copies its pricing data into the window and goes on to its open order. A
    // failed read empties the partner and the lines; a partner that no longer exists closes the
    // window after the message.
    std::optional<EntryPartner> partner;
    try {
        partner = EntryPartnerRead(m_station.db, memberSrl);
    } catch (const DbError&) {
        FormClear(QStringLiteral("2"));
        m_station.dialogs.ShowMessageDialog(QStringLiteral("거래처 주문 조회"), 3,
                                            QStringLiteral("거래처 주문 현황을 조회할 수 없습니다!\r잠시 후 다시 작업하세요!"));
        return;
    }
    if (!partner) {
        m_station.dialogs.ShowMessageDialog(QStringLiteral("거래처 확인"), 1, QStringLiteral("삭제된 거래처 입니다."));
        requestClose();
        return;
    }
    // Set before MemberSelect is called, because the goods query it starts takes its pricing from
    // these fields.
    m_memberSrl = partner->memberSrl;
    m_factoryType = partner->factoryType;
    m_userLevel = partner->userLevel;
    m_discountCheck = partner->discountCheck;
    txtcompany->setText(partner->company);
    lbltotaltab->setText(FormatThousands(partner->totalTab));
    MemberSelect(m_memberSrl, orderCode.trimmed().isEmpty() ? QStringLiteral("0") : orderCode);
}

// Refreshes the receivable after a save, and nothing else: the partner's pricing data in the
// window stays as MemberQry read it.
void Tsaleformf::showReceivable()
{
    try {
        if (const std::optional<EntryPartner> partner = EntryPartnerRead(m_station.db, m_memberSrl))
            lbltotaltab->setText(FormatThousands(partner->totalTab));
    } catch (const DbError&) {
        // the saved order stands; the figure is read again with the next partner look-up
    }
}

void Tsaleformf::MemberSelect(qint64 memberSrl, const QString& orderCode)
{
    if (memberSrl == 0)
        return;
    // Asked again even if the list is already filled: during FormShow it was first read before the
    // partner's level and last-price rule were known.
    GoodsQry(m_menuSrl, m_menuItemSrl, QStringLiteral("0")); // this partner's prices
    try {
        // The lookup depends on the kind chosen at the top, which is why rdooutClick comes back
        // here when the kind changes.
        const std::optional<OpenOrderRef> order = FindOpenOrder(m_station.db, memberSrl, kind(), orderCode);
        if (!order) {
            // A new order keeps the lines typed so far, so switching between outbound and return
            // before the first save loses none of them. The empty code label is what makes the
            // next save a new order.
            m_orderStatus = QStringLiteral("0");
            lblstate->setText(QStringLiteral("신규주문"));
            lblordercode->clear();
            return;
        }
        if (order->deliveryState == 0) {
            m_station.dialogs.ShowMessageDialog(QStringLiteral("거래처 주문"), 1,
                                                QStringLiteral("거래처 주문대기 자료가 있습니다."));
            // btnsaleokClick compares the label with this exact text to decide whether to ask
            // before confirming, so both places have to change together.
            lblstate->setText(QStringLiteral("주문대기"));
        } else {
            lblstate->setText(QStringLiteral("주문수정"));
        }
        // From here on rdooutClick ignores a change of kind, so a click there cannot replace the
        // loaded order.
        m_orderStatus = QStringLiteral("1");
        if (!order->regdate.isEmpty() && !order->regtime.isEmpty() && order->saleNo != 0) {
            lblordercode->setText(OrderCodeText(order->regdate, order->saleNo));
            LoadedOrder loaded = LoadSaleOrder(m_station.db, order->regdate, order->saleNo);
            // Lines and snapshot come from the same load and are replaced together. The save
            // compares the snapshot with the database, so a snapshot from another read would
            // misjudge whether the order has changed.
            m_lines.setLines(std::move(loaded.lines));
            m_loaded = std::move(loaded.snapshot);
            showLines();
        }
    } catch (const DbError&) {
        // With the partner dropped, a partly loaded order cannot be saved: an order without a
        // partner is refused as Invalid.
        FormClear(QStringLiteral("2"));
        m_station.dialogs.ShowMessageDialog(QStringLiteral("거래처 주문 조회"), 3,
                                            QStringLiteral("거래처 주문 현황을 조회할 수 없습니다!\r잠시 후 다시 작업하세요!"));
    }
}

// Serves both kind buttons. It looks for an open order of the newly chosen kind, unless one is
// already loaded.
void Tsaleformf::rdooutClick()
{
    if (m_orderStatus == u"1")
        return;
    if (m_memberSrl != 0)
        MemberSelect(m_memberSrl, QStringLiteral("0"));
}

// ---------------------------------------------------------------- adding goods

int Tsaleformf::goodsRow() const
{
    // Without a current cell the first row stands in, so Enter and the add button work right after
    // a query.
    const int row = grdgoods->currentGridRow();
    return row < 0 ? m_goods->firstDataRow() : row;
}

void Tsaleformf::setGoodsRow(int row)
{
    if (row >= m_goods->firstDataRow() && row <= m_goods->lastDataRow())
        grdgoods->setCurrentCell(GoodsCol::GoodsName, row);
}

int Tsaleformf::saleRow() const
{
    const int row = grdsale->currentGridRow();
    if (row < 0)
        return m_sale->firstDataRow();
    // The header and the sum row can be current too; clamping moves them to the nearest line row.
    // In an empty order this is the empty row, which callers must still check against m_lines.
    return std::clamp(row, m_sale->firstDataRow(), m_sale->lastDataRow());
}

void Tsaleformf::setSaleRow(int row)
{
    if (row >= m_sale->firstDataRow() && row <= m_sale->lastDataRow())
        grdsale->setCurrentCell(SaleCol::Pieces, row);
}

// Rebuilds the whole grid from m_lines, so that row firstDataRow() + i shows line i. The other
// methods depend on this mapping. Needed when lines are replaced or cleared; for a single line
// showLine is enough.
void Tsaleformf::showLines()
{
    std::vector<QStringList> rows;
    rows.reserve(size_t(m_lines.size()));
    for (const SaleLine& line : m_lines.lines())
        rows.push_back(SaleRowCells(line));
    m_sale->setDataRows(std::move(rows)); // no lines: the one empty line row
    SaleSumGrid();
}

void Tsaleformf::showLine(qsizetype index)
{
    const int row = m_sale->firstDataRow() + int(index);
    if (index >= m_lines.size())
        return;
    if (row > m_sale->lastDataRow())
        m_sale->appendRow();
    m_sale->setRowCells(row, SaleRowCells(m_lines.at(index)));
}

// Explains a refused entry. The field matters only for input that is not a number or is negative;
// entries that are too large and broken line limits have texts of their own.
void Tsaleformf::entryMessage(EntryOutcome outcome, LineField field)
{
    const QString names[] = {QStringLiteral("단가"), QStringLiteral("박스수량"), QStringLiteral("볼 수량"),
                             QStringLiteral("낱개수량")}; // LineField order
    if (outcome == EntryOutcome::TooLarge) {
        tooLargeMessage();
        return;
    }
    if (outcome == EntryOutcome::LineLimit) {
        // The text is kept by m_lines from the refused entry, so it has to be fetched before
        // another entry is tried.
        m_station.dialogs.ShowMessageDialog(QStringLiteral("주문입력"), 2, m_lines.lastBreachText());
        return;
    }
    QString text = QStringLiteral("%1에는 0 이상의 숫자를 입력하세요.").arg(names[int(field)]);
    if (outcome == EntryOutcome::Negative)
        text += QStringLiteral("\r반품은 '반 품'을 선택해 입력하세요.");
    m_station.dialogs.ShowMessageDialog(QStringLiteral("주문입력"), 2, text);
}

void Tsaleformf::tooLargeMessage()
{
    m_station.dialogs.ShowMessageDialog(
        QStringLiteral("주문입력"), 2,
        QStringLiteral("입력한 숫자가 너무 큽니다.\r단가와 수량은 999,999,999 이하로 입력하세요."));
}

void Tsaleformf::grdgoodsDblClickCell(int, int row)
{
    if (row < m_goods->firstDataRow())
        return;
    // Makes the clicked row current, because btnaddClick takes its row from goodsRow().
    setGoodsRow(row);
    btnaddClick();
}

void Tsaleformf::grdgoodsKeyDown(int key)
{
    // Space flips the row's check box if the list has them. Enter adds the goods, but not on the
    // empty row, whose goods number reads 0.
    const int row = goodsRow();
    if (key == Qt::Key_Space) {
        if (m_goods->isCheckColumn(GoodsCol::Check))
            m_goods->setChecked(GoodsCol::Check, row, !m_goods->isChecked(GoodsCol::Check, row));
    } else if ((key == Qt::Key_Return || key == Qt::Key_Enter) && cellInt(*m_goods, GoodsCol::GoodsSrl, row) != 0) {
        btnaddClick();
    }
}

// Two or more checked rows are added together without asking for quantities. Otherwise the item
// panel opens for the current row, and nothing is added until btnfixaddClick.
void Tsaleformf::btnaddClick()
{
    GridModel& g = *m_goods;
    QList<int> checked;
    if (g.isCheckColumn(GoodsCol::Check))
        for (int r = g.firstDataRow(); r <= g.lastDataRow(); ++r)
            if (g.isChecked(GoodsCol::Check, r))
                checked.append(r);

    if (checked.size() >= 2) {
        QList<GoodsPick> picks;
        // Rows are unchecked as they are collected, so pressing the button again does not add the
        // same goods twice.
        for (int r : checked) {
            picks.append(GoodsPickOf(g.rowCells(r)));
            g.setChecked(GoodsCol::Check, r, false);
        }
        // addGoods returns the lines it touched, so these rows alone are redrawn.
        for (qsizetype i : m_lines.addGoods(picks))
            showLine(i);
        SaleSumGrid();
        txtkeywordgoods->setFocus();
        return;
    }

    const int r = goodsRow();
    if (cellInt(g, GoodsCol::GoodsSrl, r) == 0)
        return;
    // Has to come before m_fix is filled, as it resets m_fix along with the fields.
    FixPanelClear();
    m_fix = GoodsPickOf(g.rowCells(r));
    lblfixtitle->setText(m_fix.goodsName);
    txtfixprice->setText(QString::number(m_fix.price));
    txtfixbox->setText(QStringLiteral("0"));
    txtfixball->setText(QStringLiteral("0"));
    txtfixea->setText(QStringLiteral("0"));
    // Without a case or pack size a count has no meaning in pieces, so the field is locked at 0.
    // FixPanelClear unlocks it for the next item.
    txtfixbox->setReadOnly(m_fix.boxInEa == 0);
    txtfixball->setReadOnly(m_fix.ballInEa == 0);
    // Centred at the window's present size: at 1180 by 720 the 300 by 190 panel lands at 440, 265.
    pnlfixadd->move((width() - pnlfixadd->width()) / 2, (height() - pnlfixadd->height()) / 2);
    pnlfixadd->raise();
    pnlfixadd->show();
    txtfixprice->setFocus();
    txtfixprice->selectAll();
}

void Tsaleformf::FixPanelClear()
{
    m_fix = {};
    lblfixtitle->clear();
    for (QLineEdit* e : {txtfixprice, txtfixbox, txtfixball, txtfixea}) {
        e->clear();
        e->setReadOnly(false);
    }
}

void Tsaleformf::btnfixaddClick()
{
    // No item is waiting, since FixPanelClear sets the goods number to 0. The panel closes and the
    // order stays untouched.
    if (m_fix.goodsSrl == 0) {
        FixPanelClear();
        pnlfixadd->hide();
        return;
    }
    const OrderLines::ItemResult added =
        m_lines.addItem(m_fix, txtfixprice->text(), txtfixbox->text(), txtfixball->text(), txtfixea->text());
    if (added.outcome != EntryOutcome::Done) {
        entryMessage(added.outcome, added.field); // the panel keeps the typed values for correcting
        QLineEdit* const boxes[] = {txtfixprice, txtfixbox, txtfixball, txtfixea}; // LineField order
        // Number errors name a field, which gets the focus. The other two outcomes are not tied to
        // one field, so the focus stays put.
        if (added.outcome != EntryOutcome::TooLarge && added.outcome != EntryOutcome::LineLimit)
            boxes[int(added.field)]->setFocus();
        return;
    }
    showLine(added.index);
    // A new line clears all check marks; an item that went into an existing line clears just the
    // mark of the current goods row.
    if (m_goods->isCheckColumn(GoodsCol::Check)) {
        if (added.appended)
            for (int r = m_goods->firstDataRow(); r <= m_goods->lastDataRow(); ++r)
                m_goods->setChecked(GoodsCol::Check, r, false);
        else
            m_goods->setChecked(GoodsCol::Check, goodsRow(), false);
    }
    FixPanelClear();
    pnlfixadd->hide();
    SaleSumGrid();
    txtkeywordgoods->setFocus();
}

// The typed values stay in the hidden panel, and btnaddClick clears them before the next item.
void Tsaleformf::btnfixcancelClick() { pnlfixadd->hide(); }

// ---------------------------------------------------------------- order lines

bool Tsaleformf::grdsaleCanEditCell(int col, int row) const
{
    // Rows outside the order give an index below 0 or past the last line. With the first data row
    // at 1 and three lines, rows 1 to 3 give 0 to 2, and the sum row 4 gives 3 and is refused.
    const qsizetype i = row - m_sale->firstDataRow();
    if (i < 0 || i >= m_lines.size())
        return false;
    const SaleLine& line = m_lines.at(i);
    switch (col) {
    case SaleCol::Price:
    case SaleCol::Pieces: return true;
    case SaleCol::Cases:
        return line.boxInEa > 0;
    case SaleCol::Packs:
        return line.ballInEa > 0;
    default: return false;
    }
}

// Takes a typed cell into m_lines and redraws from there. False means the line was not changed; a
// refused value has then been explained in a message, while a cell that cannot be edited is
// refused silently.
bool Tsaleformf::grdsaleCellValidate(int col, int row, const QString& text)
{
    static const QHash<int, LineField> fields{{SaleCol::Price, LineField::Price},
                                              {SaleCol::Cases, LineField::Cases},
                                              {SaleCol::Packs, LineField::Packs},
                                              {SaleCol::Pieces, LineField::Pieces}};
    // Also guards the lookup in fields: the columns that pass are exactly the four it holds.
    if (!grdsaleCanEditCell(col, row))
        return false;
    const qsizetype i = row - m_sale->firstDataRow();
    if (const EntryOutcome outcome = m_lines.edit(i, fields.value(col), text);
        outcome != EntryOutcome::Done) {
        entryMessage(outcome, fields.value(col));
        return false;
    }
    // The whole row is redrawn, because one entry can change several columns. By the rule in
    // CarryPieces, 31 pieces with 24 to a case and 6 to a pack become 1 case, 1 pack and 1 piece.
    showLine(i);
    SaleSumGrid();
    return true;
}

// Enters a value without opening a cell editor. It takes the same path as grid typing, so limits,
// messages and the sum behave alike.
bool Tsaleformf::typeIntoSale(int col, int row, const QString& text)
{
    return grdsaleCellValidate(col, row, text);
}

// Adds up m_lines, not the cells, and writes the result into the last row. It has to follow each
// change of the lines, because the grid does not update the sum itself.
void Tsaleformf::SaleSumGrid()
{
    const std::optional<qint64> total = m_lines.total();
    const int footer = m_sale->RowCount() - 1;
    m_sale->setCell(SaleCol::GoodsName, footer, SumCaption);
    // Only stored lines can add up beyond 64 bits; saving such an order is refused.
    m_sale->setCell(SaleCol::StandardSize, footer, total ? FormatThousands(*total) : QString());
}

void Tsaleformf::btnsaledelClick()
{
    // An empty order still has one row; its index 0 is not below the line count 0, so nothing is
    // removed.
    const qsizetype i = saleRow() - m_sale->firstDataRow();
    if (i < 0 || i >= m_lines.size())
        return;
    m_lines.remove(i);
    // Line and row are removed together. They are linked by position alone, so removing just one
    // would make later edits hit the wrong line.
    RemoveGridRow(*m_sale, saleRow());
    SaleSumGrid();
}

// ---------------------------------------------------------------- save, cancel, close

SaleOrder Tsaleformf::orderOfWindow() const
{
    SaleOrder order;
    order.memberSrl = m_memberSrl;
    order.discountCheck = m_discountCheck;
    order.factoryType = m_factoryType;
    order.saleType = kind();
    // Taken from the label, which follows loads and saves; m_orderCode still holds what setPartner
    // was given.
    order.orderCode = lblordercode->text().trimmed();
    order.lines = m_lines.lines();
    // m_loaded can outlast its order, since MemberSelect clears the label but not the snapshot
    // when it finds no open order. A new order must not carry it.
    if (!order.orderCode.isEmpty())
        order.loaded = m_loaded;
    return order;
}

// Returns true only when the order was stored; btncloseClick relies on this to decide whether the
// window may close. The questions come first, so a refusal leaves the database untouched.
bool Tsaleformf::btnsaleokClick()
{
    if (lblstate->text() == u"주문대기" &&
        m_station.dialogs.ShowMessageDialog(
            QStringLiteral("주문입력"), 4,
            QStringLiteral("<<주문확정이 되지 않는 거래처 주문내역>>\r주문확정으로 처리하시겠습니까?")) != 1)
        return false;
    SaveResult result;
    try {
        // One copy serves both the questions and the save, so what is stored is what the user was
        // asked about.
        const SaleOrder order = orderOfWindow();
        // Outbound orders give no questions. For a return, each answer must be 1; the first other
        // answer ends the save.
        for (const ReturnQuestion& q : ReturnQuestions(m_station.db, order))
            if (m_station.dialogs.ShowMessageDialog(QStringLiteral("반품확인"), 7, q.text) != 1)
                return false;
        result = SaveSaleOrder(m_station, m_board, order);
    } catch (const DbError&) {
        // rolled back; the window keeps its lines for another try
        m_station.dialogs.ShowMessageDialog(
            QStringLiteral("주문저장"), 3,
            QStringLiteral("주문을 저장할 수 없습니다!\r잠시 후 다시 작업하세요!"));
        return false;
    }
    // Just the three outcomes that stored something can have changed the receivable, so the others
    // skip the extra read.
    if (result.outcome == SaveOutcome::Changed || result.outcome == SaveOutcome::AddedOutbound ||
        result.outcome == SaveOutcome::StoredReturn)
        showReceivable();
    // Each outcome has its own case and there is no default, so compilers that check enum switches
    // can point out an outcome added later.
    switch (result.outcome) {
    case SaveOutcome::AlreadyProcessed:
        m_station.dialogs.ShowMessageDialog(QStringLiteral("주문입력"), 1, QStringLiteral("이미 처리된 주문입니다."));
        return false;
    case SaveOutcome::ChangedElsewhere:
        m_station.dialogs.ShowMessageDialog(
            QStringLiteral("주문입력"), 1,
            QStringLiteral("다른 곳에서 주문이 변경되었습니다. 다시 불러옵니다."));
        // Loads the stored order again, replacing the lines in the window and the snapshot. With
        // the old snapshot kept, the next attempt would be turned down the same way. The user sees
        // the reloaded order before saving again.
        MemberSelect(m_memberSrl, lblordercode->text().trimmed());
        return false;
    case SaveOutcome::TooLarge:
        m_station.dialogs.ShowMessageDialog(
            QStringLiteral("주문저장"), 2,
            result.breach.limit != OrderLimit::None
                ? OrderLimitText(result.breach, m_lines.lines())
                : QStringLiteral("거래처의 미수잔액과 합한 금액이 너무 큽니다.\r미수잔액을 확인하세요."));
        return false;
    case SaveOutcome::Invalid:
        m_station.dialogs.ShowMessageDialog(QStringLiteral("주문저장"), 1,
                                            QStringLiteral("거래처와 주문 품목을 확인하세요."));
        return false;
    case SaveOutcome::AddedOutbound:
        // From now on the window holds the stored order: saving again changes it instead
        // of storing a second order.
        lblordercode->setText(OrderCodeText(result.regdate, result.saleNo));
        lblstate->setText(QStringLiteral("주문수정"));
        // Keeps rdooutClick from looking up another order now that this one is stored.
        m_orderStatus = QStringLiteral("1");
        m_loaded = result.stored;
        return true;
    case SaveOutcome::StoredReturn:
        // The return is booked; its lines leave the window so it cannot be booked twice.
        m_lines.clear();
        showLines();
        return true;
    case SaveOutcome::Changed:
        lblstate->setText(QStringLiteral("주문수정"));
        // The stored state has moved on with this save. With the snapshot from loading, a second
        // save from the same window would be taken for a change made elsewhere.
        m_loaded = result.stored;
        return true;
    }
    return false;
}

void Tsaleformf::btnsalecancelClick()
{
    // Without a code nothing is stored yet, so cancelling just closes the window and drops the
    // typed lines without a question.
    const QString code = lblordercode->text().trimmed();
    if (code.isEmpty()) {
        requestClose();
        return;
    }
    if (m_station.dialogs.ShowMessageDialog(QStringLiteral("주문취소"), 4,
                                            QStringLiteral("주문취소하면 복구할 수 없습니다.\r취소하시겠습니까?")) != 1)
        return;
    try {
        // An order already processed elsewhere stays as it is, and the window remains open after
        // the message.
        if (CancelSaleOrder(m_station, m_board, code) == SaleCancelResult::Cancelled)
            requestClose();
        else
            m_station.dialogs.ShowMessageDialog(QStringLiteral("주문취소"), 1, QStringLiteral("이미 처리된 주문입니다."));
    } catch (const DbError&) {
        // rolled back; the window stays open
    }
}

// Closing saves first whenever there are lines, even if a loaded order was not edited, and with
// the same questions as the save button. An empty order closes at once.
void Tsaleformf::btncloseClick()
{
    // A save that did not go through keeps the window and its lines.
    if (!m_lines.isEmpty() && !btnsaleokClick())
        return;
    requestClose();
}

} // namespace velmora
