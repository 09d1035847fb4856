#pragma once
// The list view every window uses: a table over a GridModel with the string grid's
// habits (hidden zero-width columns, compact rows, whole-row selection, a footer row
// pinned at the bottom) and signals that speak grid row numbers (row 0 = header).

#include "core/grid_model.h"

#include <QTableView>

namespace velmora {

class Grid : public QTableView
{
    Q_OBJECT
public:
    // A grid with its own model.
    explicit Grid(int columns, int fixedRows = 1, int footerRows = 0, QWidget* parent = nullptr);
    // A view over a model owned elsewhere.
    explicit Grid(GridModel* model, QWidget* parent = nullptr);

    GridModel& grid() const { return *m_model; }

    // Current cell in grid numbers; -1 when there is none.
    int currentGridRow() const;
    int currentCol() const;
    void setCurrentCell(int col, int row);

    void setMultiSelect(bool on);
    // Enter (also the one that ends typing into a cell) moves to the next cell that
    // takes typing: to the right, then on the following rows.
    void setEnterMovesToNextEditable(bool on);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void updateGeometries() override;

Q_SIGNALS:
    // Clicks on the header give row 0.
    void cellClicked(int col, int row);
    void cellDoubleClicked(int col, int row);
    // The clicked cell has already been made current.
    void cellRightClicked(int col, int row, const QPoint& globalPos);
    // -1 for no row.
    void rowChanged(int oldRow, int newRow);

private:
    void setUp();
    void applyColumnWidth(int col, int width);
    void moveToNextEditable();
    void placeFooterStrip();

    GridModel* m_model;
    QTableView* m_footerStrip = nullptr; // child; only for models with a footer row
    bool m_enterMoves = false;
};

} // namespace velmora
