#include "ui/grid.h"

#include <QHeaderView>
#include <QMouseEvent>

namespace velmora {

Grid::Grid(int columns, int fixedRows, int footerRows, QWidget* parent)
    : QTableView(parent), m_model(new GridModel(columns, fixedRows, footerRows, this))
{
    setUp();
}

Grid::Grid(GridModel* model, QWidget* parent) : QTableView(parent), m_model(model)
{
    setUp();
}

void Grid::setUp()
{
    setModel(m_model);
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    // The column widths of the lists are set for a 12-pixel grid font; at the desktop's
    // larger default a date no longer fits its column.
    QFont small = font();
    small.setPixelSize(12);
    setFont(small);
    horizontalHeader()->setFont(small);
    setTextElideMode(Qt::ElideNone); // a string grid clips, it does not shorten with "…"

    // Fixed row heights keep the first layout of a long list cheap: no per-row sizing.
    QHeaderView* rows = verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(fontMetrics().height() + 6);

    QHeaderView* cols = horizontalHeader();
    cols->setHighlightSections(false);
    cols->setSectionsClickable(true);
    cols->setMinimumSectionSize(1);
    cols->setFixedHeight(fontMetrics().height() + 8);
    for (int c = 0; c < m_model->ColCount(); ++c)
        applyColumnWidth(c, m_model->columnWidth(c));

    connect(m_model, &GridModel::columnWidthChanged, this, &Grid::applyColumnWidth);
    connect(cols, &QHeaderView::sectionClicked, this, [this](int col) {
        if (m_model->FixedRows() > 0)
            Q_EMIT cellClicked(col, 0);
    });
    connect(this, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& i) { Q_EMIT cellClicked(i.column(), m_model->gridRow(i.row())); });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) {
        Q_EMIT cellDoubleClicked(i.column(), m_model->gridRow(i.row()));
    });
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& now, const QModelIndex& before) {
                const int oldRow = before.isValid() ? m_model->gridRow(before.row()) : -1;
                const int newRow = now.isValid() ? m_model->gridRow(now.row()) : -1;
                if (oldRow != newRow)
                    Q_EMIT rowChanged(oldRow, newRow);
            });
}

void Grid::applyColumnWidth(int col, int width)
{
    setColumnHidden(col, width == 0);
    if (width > 0)
        setColumnWidth(col, width);
}

int Grid::currentGridRow() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? m_model->gridRow(i.row()) : -1;
}

int Grid::currentCol() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.column() : -1;
}

void Grid::setCurrentCell(int col, int row)
{
    const QModelIndex i = m_model->index(m_model->viewRow(row), col);
    if (i.isValid())
        setCurrentIndex(i);
}

void Grid::setMultiSelect(bool on)
{
    setSelectionMode(on ? ExtendedSelection : SingleSelection);
}

void Grid::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        const QModelIndex i = indexAt(event->position().toPoint());
        if (i.isValid()) {
            setCurrentIndex(i);
            Q_EMIT cellRightClicked(i.column(), m_model->gridRow(i.row()), event->globalPosition().toPoint());
        }
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

} // namespace velmora
