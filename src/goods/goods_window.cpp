#include "goods/goods_window.h"

#include "core/grid_model.h"
#include "core/message_dialogs.h"
#include "core/station.h"
#include "core/text.h"
#include "goods/category_window.h"
#include "goods/goods_fix_sale_buy_window.h"
#include "goods/goods_form_window.h"
#include "goods/price_edit_window.h"
#include "ui/grid.h"
#include "ui/wait_panel.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

namespace velmora {

namespace {

const QColor StoppedRowColor = QColor::fromRgb(0xFD, 0xC2, 0xC1); // 12698109 as a BGR value

qint64 cellNumber(const GridModel& m, int col, int row)
{
    if (!m.isDataRow(row))
        return 0;
    try {
        return TextToInt64(m.cell(col, row).trimmed());
    } catch (const NumberRangeError&) {
        return 0;
    }
}

} // namespace

Tgoodsf::Tgoodsf(Station& station, QWidget* parent)
    : QDialog(parent), m_station(station), guarded(station.dialogs, [this] { showWait(false); }),
      m_goods(new GridModel(GoodsListCol::Count, 1, 0, this)), m_menu(new GridModel(2, 1, 0, this)),
      m_menuItem(new GridModel(3, 1, 0, this))
{
    setWindowTitle(QStringLiteral("품목관리"));
    resize(1280, 720); // within a 1366×768 screen with its title bar
    execGoodsForm = [](Tgoodsformf& w) { return w.exec(); };
    execCategory = [](Tcategoryf& w) { return w.exec(); };
    execPriceEdit = [](Tpriceeditf& w) { return w.exec(); };
    execMovements = [](Tgoodsfixsalebuyf& w) { return w.exec(); };

    m_goods->setHeaders(GoodsListHeaders());
    const QList<int> widths = GoodsListWidths();
    for (int c = 0; c < widths.size(); ++c)
        m_goods->setColumnWidth(c, widths.at(c));
    for (int c = GoodsListCol::PurchasePrice; c <= GoodsListCol::Price10; ++c)
        m_goods->setColumnAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    for (int c : {GoodsListCol::Stock, GoodsListCol::RackCol, GoodsListCol::RackRow})
        m_goods->setColumnAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    for (int c :
         {GoodsListCol::EaBarcode, GoodsListCol::BallInEa, GoodsListCol::BallBarcode, GoodsListCol::BoxInEa,
          GoodsListCol::BoxBarcode, GoodsListCol::VatType, GoodsListCol::SaleStop})
        m_goods->setColumnAlignment(c, Qt::AlignCenter);
    m_goods->canEdit = [](int, int) { return false; };
    m_goods->displayText = [](int col, int, const QString& text) {
        if (col < GoodsListCol::PurchasePrice || col > GoodsListCol::Price10)
            return text;
        try {
            return FormatThousands(TextToInt64(text));
        } catch (const NumberRangeError&) {
            return text;
        }
    };
    m_goods->cellColor = [this](int, int row) -> std::optional<QColor> {
        if (m_goods->cell(GoodsListCol::SaleStop, row).trimmed() == u"N")
            return StoppedRowColor;
        return std::nullopt;
    };
    m_menu->setHeaders({QStringLiteral("대분류번호"), QStringLiteral("대분류명")});
    m_menu->setColumnWidth(0, 0);
    m_menu->setColumnWidth(1, 200);
    m_menu->canEdit = [](int, int) { return false; };
    m_menuItem->setHeaders(
        {QStringLiteral("대분류번호"), QStringLiteral("소분류번호"), QStringLiteral("소분류명")});
    m_menuItem->setColumnWidth(0, 0);
    m_menuItem->setColumnWidth(1, 0);
    m_menuItem->setColumnWidth(2, 200);
    m_menuItem->canEdit = [](int, int) { return false; };

    // --- top panel ---
    pnltop = new QFrame(this);
    pnltop->setFrameShape(QFrame::StyledPanel);
    auto* top = new QHBoxLayout(pnltop);
    btncategory = new QPushButton(QStringLiteral("제조사/분류관리"));
    btninsert = new QPushButton(QStringLiteral("입 력"));
    btnedit = new QPushButton(QStringLiteral("수 정"));
    txtkeyword = new QLineEdit;
    txtkeyword->setPlaceholderText(QStringLiteral("제품명 / 바코드"));
    txtkeyword->setMinimumWidth(180);
    btnrefresh = new QPushButton(QStringLiteral("Refresh"));
    rdosortsrl = new QRadioButton(QStringLiteral("품목번호"));
    rdosortname = new QRadioButton(QStringLiteral("품 명"));
    auto* sortGroup = new QButtonGroup(this);
    sortGroup->addButton(rdosortsrl);
    sortGroup->addButton(rdosortname);
    rdosortname->setChecked(true);
    btnpriceedit = new QPushButton(QStringLiteral("단가수정"));
    btnclose = new QPushButton(QStringLiteral("닫 기"));
    for (QWidget* w : std::initializer_list<QWidget*>{btncategory, btninsert, btnedit})
        top->addWidget(w);
    top->addSpacing(16);
    top->addWidget(new QLabel(QStringLiteral("검색")));
    for (QWidget* w : std::initializer_list<QWidget*>{txtkeyword, btnrefresh, rdosortsrl, rdosortname})
        top->addWidget(w);
    top->addSpacing(16);
    top->addWidget(btnpriceedit);
    top->addStretch();
    top->addWidget(btnclose);

    // --- category panel and goods grid ---
    pnlcategory = new QFrame(this);
    pnlcategory->setFixedWidth(225);
    auto* left = new QVBoxLayout(pnlcategory);
    left->setContentsMargins(0, 0, 0, 0);
    grdmenu = new Grid(m_menu);
    grdmenuitem = new Grid(m_menuItem);
    grdgoods = new Grid(m_goods);
    grdmenu->setObjectName(QStringLiteral("grdmenu"));
    grdmenuitem->setObjectName(QStringLiteral("grdmenuitem"));
    grdgoods->setObjectName(QStringLiteral("grdgoods"));
    left->addWidget(grdmenu, 1);
    left->addWidget(grdmenuitem, 1);
    grdgoods->horizontalHeader()->setFixedHeight(32);
    grdgoods->verticalHeader()->setDefaultSectionSize(22);
    grdgoods->setSelectionBehavior(QAbstractItemView::SelectItems);
    grdmenuitem->setSelectionBehavior(QAbstractItemView::SelectItems);

    auto* middle = new QHBoxLayout;
    middle->addWidget(pnlcategory);
    middle->addWidget(grdgoods, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(pnltop);
    layout->addLayout(middle, 1);

    // --- row popup ---
    pnlpopup = new QFrame(this);
    pnlpopup->setFrameShape(QFrame::Box);
    pnlpopup->setAutoFillBackground(true);
    auto* pl = new QVBoxLayout(pnlpopup);
    lblpopuptitle = new QLabel;
    lblpopuptitle->setStyleSheet(QStringLiteral("font-weight: bold"));
    mnuedit = new QPushButton(QStringLiteral("수 정"));
    mnuhistory = new QPushButton(QStringLiteral("거래내역조회"));
    mnuclose = new QPushButton(QStringLiteral("닫 기"));
    pl->addWidget(lblpopuptitle);
    pl->addWidget(mnuedit);
    pl->addWidget(mnuhistory);
    pl->addWidget(mnuclose);
    pnlpopup->resize(160, 150);
    pnlpopup->hide();

    wait_pnl = MakeWaitPanel(this);

    // --- events ---
    connect(grdmenu, &Grid::cellClicked, this, &Tgoodsf::grdmenuClickCell);
    connect(grdmenuitem, &Grid::cellClicked, this, &Tgoodsf::grdmenuitemClickCell);
    connect(grdgoods, &Grid::cellDoubleClicked, this, &Tgoodsf::grdgoodsDblClickCell);
    connect(grdgoods, &Grid::cellRightClicked, this, &Tgoodsf::grdgoodsRightClickCell);
    connect(grdgoods, &Grid::cellClicked, this, &Tgoodsf::hidePopup);
    connect(btncategory, &QPushButton::clicked, this, &Tgoodsf::btncategoryClick);
    connect(btninsert, &QPushButton::clicked, this, &Tgoodsf::btninsertClick);
    connect(btnedit, &QPushButton::clicked, this, &Tgoodsf::btneditClick);
    connect(mnuedit, &QPushButton::clicked, this, &Tgoodsf::btneditClick);
    connect(btnrefresh, &QPushButton::clicked, this, &Tgoodsf::btnrefreshClick);
    connect(txtkeyword, &QLineEdit::returnPressed, this, &Tgoodsf::btnrefreshClick);
    connect(rdosortsrl, &QRadioButton::clicked, this, &Tgoodsf::rdosortClick);
    connect(rdosortname, &QRadioButton::clicked, this, &Tgoodsf::rdosortClick);
    connect(btnpriceedit, &QPushButton::clicked, this, &Tgoodsf::btnpriceeditClick);
    connect(mnuhistory, &QPushButton::clicked, this, &Tgoodsf::mnuhistoryClick);
    connect(mnuclose, &QPushButton::clicked, this, &Tgoodsf::hidePopup);
    connect(btnclose, &QPushButton::clicked, this, [this] {
        hidePopup();
        reject();
    });
    pnltop->installEventFilter(this);
    txtkeyword->installEventFilter(this);
}

Tgoodsf::~Tgoodsf() = default;

void Tgoodsf::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

bool Tgoodsf::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == pnltop && event->type() == QEvent::MouseButtonPress)
        hidePopup();
    // Enter in the keyword box searches; it must not press the dialog's default button.
    if (watched == txtkeyword && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            btnrefreshClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Tgoodsf::showWait(bool on)
{
    ShowWaitPanel(*wait_pnl, *this, on);
}

GoodsSort Tgoodsf::sort() const
{
    return rdosortsrl->isChecked() ? GoodsSort::Number : GoodsSort::Name;
}

void Tgoodsf::FormShow()
{
    guarded([&] {
        m_station.db.EnsureConnected();
        QStringList headers = GoodsListHeaders();
        const QList<LevelRow> levels = CompanyLevels(m_station.db);
        for (int i = 0; i < levels.size() && GoodsListCol::Price1 + i < GoodsListCol::Count; ++i)
            headers[GoodsListCol::Price1 + i] = levels.at(i).name;
        m_goods->setHeaders(headers);
    });
    menuReload();
}

void Tgoodsf::menuReload()
{
    guarded([&] {
        std::vector<QStringList> rows;
        for (const NamedRow& m : Menus(m_station.db))
            rows.push_back({QString::number(m.srl), m.name});
        m_menu->setDataRows(std::move(rows));
    });
    ClearGrid(*m_menuItem);
    const qint64 first = cellNumber(*m_menu, 0, 1);
    if (first != 0) {
        grdmenu->setCurrentCell(1, 1);
        menuitemReload(first);
    }
}

void Tgoodsf::menuitemReload(qint64 menuSrl)
{
    if (menuSrl == 0)
        return;
    guarded([&] {
        std::vector<QStringList> rows;
        for (const NamedRow& m : MenuItems(m_station.db, menuSrl))
            rows.push_back({QString::number(menuSrl), QString::number(m.srl), m.name});
        m_menuItem->setDataRows(std::move(rows));
    });
    grdmenuitem->setCurrentCell(2, 1);
    goodsReload(cellNumber(*m_menuItem, 0, 1), cellNumber(*m_menuItem, 1, 1), QStringLiteral("0"));
}

void Tgoodsf::goodsReload(qint64 menuSrl, qint64 menuItemSrl, const QString& mode)
{
    ClearGrid(*m_goods);
    const bool search = mode != u"0";
    if (!search && (menuSrl == 0 || menuItemSrl == 0))
        return;
    const QString keyword = txtkeyword->text().trimmed();
    if (search && keyword.isEmpty())
        return;
    guarded([&] {
        m_station.db.EnsureConnected();
        showWait(true);
        std::vector<QStringList> rows = search ? GoodsSearchRows(m_station.db, keyword, sort())
                                               : GoodsRows(m_station.db, menuSrl, menuItemSrl, sort());
        m_goods->setDataRows(std::move(rows));
        showWait(false);
    });
    grdgoods->setCurrentCell(GoodsListCol::GoodsName, 1);
    grdgoods->setFocus();
}

void Tgoodsf::sortGoods()
{
    std::vector<QStringList> rows;
    rows.reserve(std::size_t(m_goods->dataRowCount()));
    for (int r = m_goods->firstDataRow(); r <= m_goods->lastDataRow(); ++r)
        if (!m_goods->rowIsEmpty(r))
            rows.push_back(m_goods->rowCells(r));
    const bool byNumber = sort() == GoodsSort::Number;
    auto key = [](const QStringList& r) { return r.at(GoodsListCol::GoodsSrl).toLongLong(); };
    std::stable_sort(rows.begin(), rows.end(), [&](const QStringList& a, const QStringList& b) {
        if (byNumber)
            return key(a) < key(b);
        const int c = QString::compare(a.at(GoodsListCol::GoodsName), b.at(GoodsListCol::GoodsName));
        return c != 0 ? c < 0 : key(a) < key(b);
    });
    m_goods->setDataRows(std::move(rows));
}

void Tgoodsf::selectGoods(qint64 goodsSrl)
{
    const int row = m_goods->findRow({{GoodsListCol::GoodsSrl, QString::number(goodsSrl)}});
    if (row > 0)
        grdgoods->setCurrentCell(
            grdgoods->currentCol() > 0 ? grdgoods->currentCol() : GoodsListCol::GoodsName, row);
}

void Tgoodsf::goodsRowAdd(qint64 goodsSrl)
{
    if (goodsSrl == 0)
        return;
    guarded([&] {
        const std::optional<QStringList> cells = GoodsRowOf(m_station.db, goodsSrl);
        if (!cells)
            return;
        int row = m_goods->lastDataRow();
        if (cellNumber(*m_goods, GoodsListCol::GoodsSrl, row) != 0)
            row = m_goods->appendRow();
        m_goods->setRowCells(row, *cells);
        sortGoods();
        selectGoods(goodsSrl);
    });
}

void Tgoodsf::goodsRowReLoad(qint64 goodsSrl)
{
    if (goodsSrl == 0)
        return;
    guarded([&] {
        const int row = m_goods->findRow({{GoodsListCol::GoodsSrl, QString::number(goodsSrl)}});
        const std::optional<QStringList> cells = GoodsRowOf(m_station.db, goodsSrl);
        if (row < 0 || !cells)
            return;
        m_goods->setRowCells(row, *cells);
        sortGoods();
        selectGoods(goodsSrl);
    });
}

void Tgoodsf::goodsRowDelete(qint64 goodsSrl)
{
    if (goodsSrl == 0)
        return;
    const int row = m_goods->findRow({{GoodsListCol::GoodsSrl, QString::number(goodsSrl)}});
    if (row > 0)
        RemoveGridRow(*m_goods, row);
}

qint64 Tgoodsf::currentGoodsSrl() const
{
    const int row = grdgoods->currentGridRow();
    return cellNumber(*m_goods, GoodsListCol::GoodsSrl, row);
}

void Tgoodsf::grdmenuClickCell(int, int row)
{
    hidePopup();
    const qint64 menu = cellNumber(*m_menu, 0, row);
    if (menu == 0)
        return;
    ClearGrid(*m_menuItem);
    menuitemReload(menu);
}

void Tgoodsf::grdmenuitemClickCell(int, int row)
{
    hidePopup();
    if (cellNumber(*m_menuItem, 1, row) != 0)
        goodsReload(cellNumber(*m_menuItem, 0, row), cellNumber(*m_menuItem, 1, row), QStringLiteral("0"));
}

void Tgoodsf::grdgoodsDblClickCell(int, int row)
{
    hidePopup();
    if (cellNumber(*m_goods, GoodsListCol::GoodsSrl, row) != 0)
        btneditClick();
}

void Tgoodsf::grdgoodsRightClickCell(int col, int row, const QPoint& globalPos)
{
    if (row < 1)
        return;
    grdgoods->setCurrentCell(col, row);
    if (cellNumber(*m_goods, GoodsListCol::GoodsSrl, row) == 0)
        return;
    lblpopuptitle->setText(m_goods->cell(GoodsListCol::GoodsName, row).trimmed());
    const QPoint p = mapFromGlobal(globalPos);
    const int x = p.x() > width() - 160 ? p.x() - 160 : (p.x() <= 224 ? p.x() + 225 : p.x());
    const int y = p.y() > height() - 230 ? p.y() - 230 : p.y() - 10;
    pnlpopup->move(x, y);
    pnlpopup->raise();
    pnlpopup->show();
}

void Tgoodsf::hidePopup()
{
    pnlpopup->hide();
}

void Tgoodsf::btncategoryClick()
{
    hidePopup();
    Tcategoryf w(m_station, this);
    // After a save the list returns to the category (and subcategory) it showed.
    auto current = [](GridModel& m, Grid* g, int col) { return cellNumber(m, col, g->currentGridRow()); };
    w.categoriesSaved = [this, current] {
        const qint64 menu = current(*m_menu, grdmenu, 0);
        menuReload();
        const int row = m_menu->findRow({{0, QString::number(menu)}});
        if (menu != 0 && row > 1) {
            grdmenu->setCurrentCell(1, row);
            grdmenuClickCell(1, row);
        }
    };
    w.subcategoriesSaved = [this, current] {
        const qint64 item = current(*m_menuItem, grdmenuitem, 1);
        const int menuRow = std::max(grdmenu->currentGridRow(), 1);
        grdmenuClickCell(1, menuRow);
        const int row = m_menuItem->findRow({{1, QString::number(item)}});
        if (item != 0 && row > 1) {
            grdmenuitem->setCurrentCell(2, row);
            grdmenuitemClickCell(2, row);
        }
    };
    execCategory(w);
}

void Tgoodsf::openRecord(qint64 goodsSrl)
{
    editOutcome = GoodsEditOutcome::None;
    Tgoodsformf w(m_station, this);
    if (goodsSrl == 0) {
        const int row = std::max(grdmenuitem->currentGridRow(), 1);
        w.setNew(cellNumber(*m_menuItem, 0, row), cellNumber(*m_menuItem, 1, row));
    } else {
        w.setEdit(goodsSrl);
    }
    w.rowAdded = [this](qint64 srl) {
        editOutcome = GoodsEditOutcome::Inserted;
        goodsRowAdd(srl);
    };
    execGoodsForm(w);
    const GoodsEditOutcome outcome = w.outcome();
    if (outcome == GoodsEditOutcome::Deleted)
        goodsRowDelete(goodsSrl);
    else if (outcome == GoodsEditOutcome::Updated)
        goodsRowReLoad(goodsSrl);
    editOutcome = GoodsEditOutcome::None;
}

void Tgoodsf::btninsertClick()
{
    hidePopup();
    openRecord(0);
}

void Tgoodsf::btneditClick()
{
    hidePopup();
    const qint64 srl = currentGoodsSrl();
    if (srl != 0)
        openRecord(srl);
}

void Tgoodsf::btnrefreshClick()
{
    hidePopup();
    if (!txtkeyword->text().trimmed().isEmpty()) {
        goodsReload(0, 0, QStringLiteral("1"));
        txtkeyword->clear();
        return;
    }
    const int row = std::max(grdmenuitem->currentGridRow(), 1);
    goodsReload(cellNumber(*m_menuItem, 0, row), cellNumber(*m_menuItem, 1, row), QStringLiteral("0"));
}

void Tgoodsf::rdosortClick()
{
    hidePopup();
    const qint64 current = currentGoodsSrl();
    sortGoods();
    if (current != 0)
        selectGoods(current);
}

void Tgoodsf::btnpriceeditClick()
{
    hidePopup();
    Tpriceeditf w(m_station, this);
    execPriceEdit(w);
    if (w.pricesChanged())
        btnrefreshClick();
}

void Tgoodsf::mnuhistoryClick()
{
    const int row = grdgoods->currentGridRow();
    const qint64 srl = cellNumber(*m_goods, GoodsListCol::GoodsSrl, row);
    if (srl == 0)
        return;
    hidePopup();
    Tgoodsfixsalebuyf w(m_station, this);
    w.setGoods(srl, m_goods->cell(GoodsListCol::GoodsName, row),
               m_goods->cell(GoodsListCol::StandardSize, row));
    execMovements(w);
}

} // namespace velmora
