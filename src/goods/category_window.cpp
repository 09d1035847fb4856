/*
 * Runs a dialog with three tabs for categories, subcategories and makers, each an editable grid
 * with save and delete buttons. A reload fills a grid from the database, the user edits cells
 * freely, and a save hands the whole grid to the goods functions, which check it and answer with a
 * message or empty text. Column values link the steps: a stored row carries its number, and 0 or
 * blank marks a row that exists only on screen. The second tab also has a read-only category list,
 * whose current row decides which subcategories are shown and where new ones go.
 */
#include "goods/category_window.h"

#include "core/grid_model.h"
#include "core/message_dialogs.h"
#include "core/station.h"
#include "core/text.h"
#include "goods/categories.h"
#include "goods/goods_list.h"
#include "goods/goods_record.h"
#include "goods/goods_text.h"
#include "ui/grid.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace velmora {

namespace {

// A row outside the data, a blank cell and a number too large to read all give 0, which callers
// take as "not stored".
qint64 number(const GridModel& m, int col, int row)
{
    if (!m.isDataRow(row))
        return 0;
    try {
        return TextToInt64(m.cell(col, row));
    } catch (const NumberRangeError&) {
        return 0;
    }
}

// The number in column 0 of the grid's current row (0 when there is none).
qint64 currentNumber(const Grid* g, const GridModel& m)
{
    // Anything below row 1 falls back to row 1, the first data row; if the grid is empty, number
    // gives 0.
    return number(m, 0, std::max(g->currentGridRow(), 1));
}

// After a reload: the row that holds `kept` in column 0 is current again, else row 1.
void keepRow(Grid* g, const GridModel& m, qint64 kept, int col)
{
    // The number is kept and not the row position, since a save can change the order of the rows.
    const int row = kept != 0 ? m.findRow({{0, QString::number(kept)}}) : -1;
    g->setCurrentCell(col, row > 0 ? row : 1);
}

void setUpEditable(GridModel* m, QList<int> editable)
{
    m->canEdit = [editable](int col, int) { return editable.contains(col); };
    m->validate = [](int, int, const QString& typed) -> std::optional<QString> {
        return typed; // a name too long is refused on save, with its limit
    };
}

QList<CategoryEdit> edits(const GridModel& m, int numberCol, int nameCol, int orderCol)
{
    QList<CategoryEdit> out;
    // All data rows go out, changed or not, blank ones included; the save skips those without a
    // name. Makers have no order column and pass -1, which gives an empty order.
    for (int r = m.firstDataRow(); r <= m.lastDataRow(); ++r)
        out.append(
            {m.cell(numberCol, r), m.cell(nameCol, r), orderCol >= 0 ? m.cell(orderCol, r) : QString()});
    return out;
}

} // namespace

Tcategoryf::Tcategoryf(Station& station, QWidget* parent)
    : QDialog(parent), m_station(station), guarded(station.dialogs), m_menu1(new GridModel(4, 1, 0, this)),
      m_menu2(new GridModel(2, 1, 0, this)), m_menuItem2(new GridModel(5, 1, 0, this)),
      m_maker(new GridModel(3, 1, 0, this))
{
    setWindowTitle(QStringLiteral("품목 분류 관리"));
    m_menu1->setHeaders({QStringLiteral("번 호"), QStringLiteral("대분류명"), QStringLiteral("순서"),
                         QStringLiteral("수정Flag")});
    for (auto [c, w] : {std::pair{0, 80}, {1, 415}, {2, 60}, {3, 0}})
        m_menu1->setColumnWidth(c, w);
    m_menu1->setColumnAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    setUpEditable(m_menu1, {1, 2});
    m_menu2->setHeaders({QStringLiteral("대분류코드"), QStringLiteral("대분류명")});
    // Width 0 keeps the category number out of sight while chosenMenu still reads it from the
    // cell.
    m_menu2->setColumnWidth(0, 0);
    m_menu2->setColumnWidth(1, 180);
    m_menu2->canEdit = [](int, int) { return false; };
    m_menuItem2->setHeaders({QStringLiteral("번 호"), QStringLiteral("대분류코드"),
                             QStringLiteral("소분류명"), QStringLiteral("표시순서"),
                             QStringLiteral("수정Flag")});
    for (auto [c, w] : {std::pair{0, 60}, {1, 0}, {2, 230}, {3, 60}, {4, 0}})
        m_menuItem2->setColumnWidth(c, w);
    m_menuItem2->setColumnAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
    setUpEditable(m_menuItem2, {2, 3});
    m_maker->setHeaders({QStringLiteral("번 호"), QStringLiteral("제조사명"), QStringLiteral("수정Flag")});
    m_maker->setColumnWidth(0, 0);
    m_maker->setColumnWidth(1, 555);
    m_maker->setColumnWidth(2, 0);
    setUpEditable(m_maker, {1});

    grdmenu1 = new Grid(m_menu1);
    grdmenu2 = new Grid(m_menu2);
    grdmenuitem2 = new Grid(m_menuItem2);
    grdmaker = new Grid(m_maker);
    for (Grid* g : {grdmenu1, grdmenuitem2, grdmaker}) {
        g->setSelectionBehavior(QAbstractItemView::SelectItems);
        g->setEditTriggers(QAbstractItemView::AllEditTriggers);
        g->installEventFilter(this);
    }
    // The button pointers come in by reference, because this creates the buttons and stores them
    // in the members; the close button needs no member.
    auto buttonsOf = [](QPushButton*& ok, QPushButton*& del, QDialog* dialog) {
        auto* row = new QHBoxLayout;
        ok = new QPushButton(QStringLiteral("입 력"));
        del = new QPushButton(QStringLiteral("삭 제"));
        auto* close = new QPushButton(QStringLiteral("닫 기"));
        for (QPushButton* b : {ok, del, close}) {
            // In a dialog an auto-default button would be pressed by Enter, which here belongs to
            // the grid entry.
            b->setAutoDefault(false);
            row->addWidget(b);
        }
        row->insertStretch(0);
        QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
        return row;
    };
    pages = new QTabWidget;
    auto* page1 = new QWidget;
    auto* l1 = new QVBoxLayout(page1);
    l1->addWidget(grdmenu1, 1);
    l1->addLayout(buttonsOf(btnok1, btndel1, this));
    auto* page2 = new QWidget;
    auto* l2 = new QVBoxLayout(page2);
    auto* split = new QHBoxLayout;
    grdmenu2->setFixedWidth(200);
    split->addWidget(grdmenu2);
    split->addWidget(grdmenuitem2, 1);
    l2->addLayout(split, 1);
    l2->addLayout(buttonsOf(btnok2, btndel2, this));
    auto* page3 = new QWidget;
    auto* l3 = new QVBoxLayout(page3);
    l3->addWidget(grdmaker, 1);
    l3->addLayout(buttonsOf(btnok3, btndel3, this));
    pages->addTab(page1, QStringLiteral("대분류설정"));
    pages->addTab(page2, QStringLiteral("소분류설정"));
    pages->addTab(page3, QStringLiteral("제조사설정"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    resize(620, 520);

    connect(grdmenu2, &Grid::cellClicked, this, &Tcategoryf::grdmenu2ClickCell);
    connect(btnok1, &QPushButton::clicked, this, &Tcategoryf::btnok1Click);
    connect(btnok2, &QPushButton::clicked, this, &Tcategoryf::btnok2Click);
    connect(btnok3, &QPushButton::clicked, this, &Tcategoryf::btnok3Click);
    connect(btndel1, &QPushButton::clicked, this, &Tcategoryf::btndel1Click);
    connect(btndel2, &QPushButton::clicked, this, &Tcategoryf::btndel2Click);
    connect(btndel3, &QPushButton::clicked, this, &Tcategoryf::btndel3Click);
}

Tcategoryf::~Tcategoryf() = default;

void Tcategoryf::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A show event comes again whenever the dialog is shown anew, for example after being hidden;
    // loading only the first time keeps what was typed.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

// Enter on the last row of an editable grid appends an empty row for the next entry.
bool Tcategoryf::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        auto* g = qobject_cast<Grid*>(watched);
        if (g && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            GridModel& m = g->grid();
            const int row = g->currentGridRow();
            const int col = std::max(g->currentCol(), 0);
            // On row 5 of 5 a row is appended and becomes current as row 6; on row 3 the cursor
            // just moves to 4. Returning true swallows the key, so neither the grid nor the dialog
            // acts on it.
            if (row >= m.lastDataRow())
                m.appendRow();
            g->setCurrentCell(col, std::min(row + 1, m.lastDataRow()));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Tcategoryf::FormShow()
{
    pages->setCurrentIndex(0);
    menuReload();
    makerReload();
}

void Tcategoryf::menuReload()
{
    // The categories the user was on stay chosen after a save.
    const qint64 kept1 = currentNumber(grdmenu1, *m_menu1), kept2 = currentNumber(grdmenu2, *m_menu2);
    // One query fills both category grids, so the two tabs agree. The rows are gathered before
    // either grid is touched: if the query throws, both keep what they had.
    guarded([&] {
        std::vector<QStringList> rows1, rows2;
        for (const CategoryRow& r : CategoryRows(m_station.db)) {
            rows1.push_back({QString::number(r.srl), r.name, QString::number(r.order), QStringLiteral("0")});
            rows2.push_back({QString::number(r.srl), r.name});
        }
        m_menu1->setDataRows(std::move(rows1));
        m_menu2->setDataRows(std::move(rows2));
    });
    keepRow(grdmenu1, *m_menu1, kept1, 1);
    keepRow(grdmenu2, *m_menu2, kept2, 1);
    // Has to come after keepRow, since chosenMenu reads the current row that keepRow sets.
    menuitemReload(chosenMenu());
}

// Taken from the list on the subcategory tab, not from the editable category grid, which has a
// current row of its own.
qint64 Tcategoryf::chosenMenu() const
{
    return number(*m_menu2, 0, std::max(grdmenu2->currentGridRow(), 1));
}

void Tcategoryf::menuitemReload(qint64 menuSrl)
{
    // No category, no subcategories: rows left from another category would otherwise stay on
    // screen.
    if (menuSrl == 0) {
        ClearGrid(*m_menuItem2);
        return;
    }
    // The same category read again keeps its chosen subcategory.
    const qint64 kept = number(*m_menuItem2, 1, 1) == menuSrl ? currentNumber(grdmenuitem2, *m_menuItem2) : 0;
    guarded([&] {
        std::vector<QStringList> rows;
        // Column 1 holds menuSrl in each row; the next reload compares row 1 with it to see
        // whether the same category is read again.
        for (const CategoryRow& r : SubcategoryRows(m_station.db, menuSrl))
            rows.push_back({QString::number(r.srl), QString::number(menuSrl), r.name,
                            QString::number(r.order), QStringLiteral("0")});
        m_menuItem2->setDataRows(std::move(rows));
    });
    keepRow(grdmenuitem2, *m_menuItem2, kept, 2);
}

void Tcategoryf::makerReload()
{
    const qint64 kept = currentNumber(grdmaker, *m_maker);
    guarded([&] {
        std::vector<QStringList> rows;
        for (const NamedRow& r : Makers(m_station.db, 1))
            rows.push_back({QString::number(r.srl), r.name, QStringLiteral("0")});
        m_maker->setDataRows(std::move(rows));
    });
    keepRow(grdmaker, *m_maker, kept, 1);
}

void Tcategoryf::grdmenu2ClickCell(int, int row)
{
    // A click outside the data rows gives 0 and changes nothing.
    const qint64 menu = number(*m_menu2, 0, row);
    if (menu != 0)
        menuitemReload(menu);
}

void Tcategoryf::btnok1Click()
{
    guarded([&] {
        const QString refused = SaveCategories(m_station.db, edits(*m_menu1, 0, 1, 2));
        if (!refused.isEmpty()) {
            // The typed rows stay in the grid after a refusal, so the user can correct the one
            // named.
            m_station.dialogs.ShowMessageDialog(QStringLiteral("대분류 입력"), 2, refused);
            return;
        }
        if (categoriesSaved)
            categoriesSaved();
        // The reload gives new rows their stored numbers. Without it they would still count as new
        // and the next save would insert them again.
        menuReload();
    });
}

void Tcategoryf::btnok2Click()
{
    // Read once before the save, so that the rows saved and the rows read back belong to the same
    // category.
    const qint64 menu = chosenMenu();
    guarded([&] {
        const QString refused = SaveSubcategories(m_station.db, menu, edits(*m_menuItem2, 0, 2, 3));
        if (!refused.isEmpty()) {
            m_station.dialogs.ShowMessageDialog(QStringLiteral("소분류 입력"), 2, refused);
            return;
        }
        if (subcategoriesSaved)
            subcategoriesSaved();
        menuitemReload(menu);
    });
}

void Tcategoryf::btnok3Click()
{
    guarded([&] {
        const QString refused = SaveMakers(m_station.db, edits(*m_maker, 0, 1, -1));
        if (!refused.isEmpty()) {
            m_station.dialogs.ShowMessageDialog(QStringLiteral("제조사 입력"), 2, refused);
            return;
        }
        makerReload();
    });
}

void Tcategoryf::btndel1Click()
{
    const int row = std::max(grdmenu1->currentGridRow(), 1);
    const qint64 menu = number(*m_menu1, 0, row);
    // A row without a number was never stored, so taking it off the grid is all there is to do.
    if (menu == 0) {
        RemoveGridRow(*m_menu1, row);
        return;
    }
    guarded([&] {
        const QString refused = DeleteCategory(m_station.db, menu);
        if (!refused.isEmpty()) {
            m_station.dialogs.ShowMessageDialog(QStringLiteral("대분류 삭제"), 1, refused);
            return;
        }
        if (categoriesSaved)
            categoriesSaved();
        // The category has to go from the list on the second tab too, and if it was current there,
        // row 1 takes its place.
        menuReload();
    });
}

void Tcategoryf::btndel2Click()
{
    const int row = std::max(grdmenuitem2->currentGridRow(), 1);
    const qint64 item = number(*m_menuItem2, 0, row);
    if (item == 0) {
        RemoveGridRow(*m_menuItem2, row);
        return;
    }
    const qint64 menu = chosenMenu();
    guarded([&] {
        const QString refused = DeleteSubcategory(m_station.db, item);
        if (!refused.isEmpty()) {
            m_station.dialogs.ShowMessageDialog(QStringLiteral("소분류 삭제"), 1, refused);
            return;
        }
        if (subcategoriesSaved)
            subcategoriesSaved();
        menuitemReload(menu);
    });
}

void Tcategoryf::btndel3Click()
{
    const int row = std::max(grdmaker->currentGridRow(), 1);
    const qint64 maker = number(*m_maker, 0, row);
    if (maker == 0) {
        RemoveGridRow(*m_maker, row);
        return;
    }
    guarded([&] {
        DeleteMaker(m_station.db, maker);
        // Reached only if DeleteMaker did not throw. Removing one row instead of reloading keeps
        // names typed in other rows and not yet saved.
        RemoveGridRow(*m_maker, row);
    });
}

} // namespace velmora
