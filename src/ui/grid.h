#pragma once
// The list view every window uses: a table over a GridModel with the string grid's
// habits (hidden zero-width columns, compact rows, whole-row selection, a footer row
// pinned at the bottom) and signals that speak grid row numbers (row 0 = header).
// A heading wider than its column wraps and the header grows to hold it; a caption in
// the footer wider than its column spreads over the empty footer cells beside it.

#include "core/grid_model.h"

#include <QHash>
#include <QSet>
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
    // The grid rows with a selected cell, in order (the current row when none is selected).
    QList<int> selectedGridRows() const;
    // Pixels the view needs to show every visible column without sideways scrolling.
    int widthForColumns() const;

    // What a cell shows: its text, or a run of "#" for a number its column cannot hold. A
    // number never shows cut: its column widens to fit unless the user sized it, and in a
    // cell the view's edge runs through (a list scrolled sideways) it is drawn in the part
    // in sight, or as "#" where that part cannot hold it.
    QString shownText(int col, int row) const;
    static bool isNumberText(const QString& text);
    // Pixels a cell's number lacks to be shown whole; 0 for text or a number that fits.
    int numberShortfall(const QStyleOptionViewItem& option) const;
    static QString overflowMark(const QStyleOptionViewItem& option);
    // Widens the column soon (after the paint that found it too narrow) to what the
    // numbers in the lines in sight and the footer need then.
    // A column widened so keeps that width only while a number shown needs it: when the
    // lines change it goes back to the width it was given, or to what the lines in sight
    // and the footer need now.
    void requestWiderColumn(int col);
    // Enter (also the one that ends typing into a cell) moves to the next cell that
    // takes typing: to the right, then on the following rows.
    void setEnterMovesToNextEditable(bool on);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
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
    void widenWanted();
    // Work left for the next turn of the event loop, done once however often it was asked.
    void settleLater(bool refit);
    void settle();
    void refitColumns();
    void fitHeaderHeight();
    void spreadFooter();
    int numberShortfallAt(int col, int viewRow, int width) const;
    // View rows in sight, and the footer row wherever the list is scrolled.
    QList<int> linesInSight() const;

    GridModel* m_model;
    QTableView* m_footerStrip = nullptr; // child; only for models with a footer row
    bool m_enterMoves = false;
    bool m_ownResize = false;
    bool m_headerDragged = false; // a mouse button is down on the header
    QSet<int> m_userSized;
    QSet<int> m_tooNarrow; // columns a paint found too narrow for a number; widenWanted is due
    bool m_settleQueued = false;
    bool m_refitPending = false;
    int m_headerOneLine = 0; // the header's height before a wrapped caption made it taller
};

} // namespace velmora
