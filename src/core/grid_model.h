#pragma once
// The string grid every list of the program is written against: a table of text cells
// whose row 0 is the header row, with an optional fixed footer row, hidden columns
// (width 0), check boxes in cells and per-cell hooks. Rows and columns are addressed
// as in the windows' own routines: cell(col, row), row 0 = header.

#include <QAbstractTableModel>
#include <QColor>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {

class GridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // `fixedRows` header rows (0 or 1) on top, `footerRows` (0 or 1) at the bottom.
    // A new grid holds its header, one empty data row and its footer.
    GridModel(int columns, int fixedRows = 1, int footerRows = 0, QObject* parent = nullptr);
    ~GridModel() override;

    // --- string-grid interface (rows count header and footer) ---
    int RowCount() const;       // all rows, header and footer included
    void setRowCount(int rows); // grows with empty rows / shrinks data rows (one stays)
    int ColCount() const;
    int FixedRows() const;
    int FooterRows() const;
    int firstDataRow() const { return FixedRows(); }
    int lastDataRow() const { return RowCount() - FooterRows() - 1; }
    int dataRowCount() const { return lastDataRow() - firstDataRow() + 1; }

    QString cell(int col, int row) const;
    void setCell(int col, int row, const QString& text);
    QStringList rowCells(int row) const;
    void setRowCells(int row, const QStringList& cells);
    void setHeaders(const QStringList& captions); // row 0 cells
    // Appends an empty data row before the footer; returns its index.
    int appendRow();
    void insertRowAt(int row);
    void removeRowAt(int row); // the only data row is emptied instead
    // Replaces all data rows at once (one model reset): the fast path for big lists.
    // No rows give one empty data row.
    void setDataRows(std::vector<QStringList> rows);
    bool rowIsEmpty(int row) const;
    bool isDataRow(int row) const { return row >= firstDataRow() && row <= lastDataRow(); }
    bool isFooterRow(int row) const { return FooterRows() > 0 && row == RowCount() - 1; }

    // First data row whose cells equal the values (col -> text); -1 when none.
    int findRow(const QList<QPair<int, QString>>& match, int from = -1) const;

    void setColumnWidth(int col, int width); // 0 hides the column
    int columnWidth(int col) const;
    void setColumnAlignment(int col, Qt::Alignment a);
    Qt::Alignment columnAlignment(int col) const;
    // Typing into data cells when no canEdit hook decides (off by default).
    void setEditable(bool on);
    bool isEditable() const;

    // Check boxes: a column that shows one in every data row (columns 0 to 63).
    void setCheckColumn(int col, bool on = true);
    bool isCheckColumn(int col) const;
    bool isChecked(int col, int row) const;
    void setChecked(int col, int row, bool checked);

    // Hooks (all optional) for data rows only; header and footer keep their own look.
    // Display text from the stored text, cell colours, editing.
    std::function<QString(int col, int row, const QString& text)> displayText;
    std::function<std::optional<QColor>(int col, int row)> cellColor;     // background
    std::function<std::optional<QColor>(int col, int row)> cellFontColor; // text
    std::function<bool(int col, int row)> canEdit;
    // Returns the accepted text (maybe changed) or nullopt to refuse the edit.
    std::function<std::optional<QString>(int col, int row, const QString& text)> validate;

    // Comma-separated export of the visible columns as shown (header, data rows and
    // footer), UTF-8 with a byte-order mark so spreadsheets read the Korean text.
    bool exportCsv(const QString& path, QString* errorText = nullptr) const;
    QByteArray csvText() const;

    // --- QAbstractTableModel: the view shows data rows and the footer; row 0 is the
    // horizontal header. ---
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Grid row of a view row and back.
    int gridRow(int viewRow) const { return viewRow + FixedRows(); }
    int viewRow(int gridRow) const { return gridRow - FixedRows(); }

Q_SIGNALS:
    // Emitted for the user's edits and clicks through the view (setData), not for setCell/setChecked.
    void cellEdited(int col, int row);
    void checkToggled(int col, int row, bool checked);
    void columnWidthChanged(int col, int width);

private:
    // implementation left to the grid's own files
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Empties every data row and leaves one empty data row between header and footer.
void ClearGrid(GridModel& grid);
// Empties the footer row's cells (a total of lines no longer shown).
void ClearFooter(GridModel& grid);
// Empties row r and removes it unless it is the only data row.
void RemoveGridRow(GridModel& grid, int r);

} // namespace velmora
