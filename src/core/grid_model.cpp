/*
 * Holds a table of texts as one list of rows: an optional header, the data rows and an optional
 * footer. Two row numbers are in use: the grid's own methods count the header, while Qt's model
 * methods do not, and viewRow() and gridRow() convert between them. Every change of content is
 * announced through Qt's model signals, so attached views follow. An edit made in a view enters by
 * setData(), which checks flags() and validate before it stores through setCell(). At least one
 * data row exists at all times, possibly an empty one.
 */
#include "core/grid_model.h"

#include "core/grid_export.h"

#include <QSaveFile>
#include <algorithm>
#include <csv.h>

namespace velmora {

namespace {

constexpr int kDefaultColumnWidth = 64;
// One bit per column in a quint64, so only columns 0 to 63 can have check boxes.
constexpr int kMaxCheckColumns = 64;

// Rows keep only the cells that were written; missing cells read as empty, so empty
// rows cost no allocation.
struct Row
{
    // May be shorter than the column count, so read it through Impl::text() or check the size
    // first.
    QStringList cells;
    // Bit n is the tick of column n. It has a meaning only while that column is a check column.
    quint64 checks = 0;
};

} // namespace

struct GridModel::Impl
{
    int cols = 0;
    int fixedRows = 1;
    int footerRows = 0;
    bool editable = false;
    // Bit n is set when column n shows check boxes.
    quint64 checkColumns = 0;
    std::vector<Row> rows; // header, data rows, footer
    // Widths and alignments get one entry per column in the constructor and are indexed without a
    // further check once the column is known to be valid.
    std::vector<int> widths;
    std::vector<Qt::Alignment> aligns;

    // Every position outside the grid, and every cell never written, reads as empty. The reference
    // points into the row, so it must not be kept across a change of the rows.
    const QString& text(int col, int row) const
    {
        static const QString empty;
        if (row < 0 || row >= int(rows.size()) || col < 0 || col >= cols)
            return empty;
        const QStringList& cells = rows[size_t(row)].cells;
        return col < cells.size() ? cells.at(col) : empty;
    }
};

GridModel::GridModel(int columns, int fixedRows, int footerRows, QObject* parent)
    : QAbstractTableModel(parent), d(std::make_unique<Impl>())
{
    d->cols = std::max(columns, 0);
    // There is at most one header row and one footer row; larger arguments are cut to 1.
    d->fixedRows = std::clamp(fixedRows, 0, 1);
    d->footerRows = std::clamp(footerRows, 0, 1);
    d->rows.resize(size_t(d->fixedRows + 1 + d->footerRows));
    d->widths.assign(size_t(d->cols), kDefaultColumnWidth);
    d->aligns.assign(size_t(d->cols), Qt::AlignLeft | Qt::AlignVCenter);
}

GridModel::~GridModel() = default;

// Counts header and footer too, unlike Qt's rowCount() below, which leaves out the header.
int GridModel::RowCount() const
{
    return int(d->rows.size());
}
int GridModel::ColCount() const
{
    return d->cols;
}
int GridModel::FixedRows() const
{
    return d->fixedRows;
}
int GridModel::FooterRows() const
{
    return d->footerRows;
}

// Grows and shrinks at the end of the data rows, so the footer keeps its content and stays last.
// The count includes header and footer and cannot fall below one data row.
void GridModel::setRowCount(int rows)
{
    const int target = std::max(rows, d->fixedRows + 1 + d->footerRows);
    const int current = RowCount();
    if (target > current) {
        // With header, one data row and footer, going from 3 to 5 rows inserts at grid row 2, and
        // the footer moves from 2 to 4.
        const int at = lastDataRow() + 1;
        beginInsertRows({}, viewRow(at), viewRow(at + target - current - 1));
        d->rows.insert(d->rows.begin() + at, size_t(target - current), Row{});
        endInsertRows();
    } else if (target < current) {
        // Going back from 5 to 3, the last data row is 3, so first is 3 - 2 + 1 = 2 and rows 2 and
        // 3 go.
        const int first = lastDataRow() - (current - target) + 1;
        beginRemoveRows({}, viewRow(first), viewRow(lastDataRow()));
        d->rows.erase(d->rows.begin() + first, d->rows.begin() + lastDataRow() + 1);
        endRemoveRows();
    }
}

QString GridModel::cell(int col, int row) const
{
    return d->text(col, row);
}

// Stores the text without asking validate or canEdit and without cellEdited; those belong to edits
// that come through setData(). A position outside the grid is ignored.
void GridModel::setCell(int col, int row, const QString& text)
{
    if (row < 0 || row >= RowCount() || col < 0 || col >= d->cols)
        return;
    QStringList& cells = d->rows[size_t(row)].cells;
    // The first write beyond the stored cells widens the row to all columns at once.
    if (cells.size() <= col)
        cells.resize(d->cols);
    cells[col] = text;
    // The header has no model index, so a change there needs the header signal to be seen.
    if (row < d->fixedRows)
        Q_EMIT headerDataChanged(Qt::Horizontal, col, col);
    else
        Q_EMIT dataChanged(index(viewRow(row), col), index(viewRow(row), col),
                           {Qt::DisplayRole, Qt::EditRole});
}

QStringList GridModel::rowCells(int row) const
{
    if (row < 0 || row >= RowCount())
        return QStringList(d->cols);
    QStringList cells = d->rows[size_t(row)].cells;
    // Callers get exactly one text per column, whatever the row has stored.
    cells.resize(d->cols);
    return cells;
}

// Replaces the whole row: columns missing from a short list become empty, surplus texts are
// dropped. The ticks of the row stay.
void GridModel::setRowCells(int row, const QStringList& cells)
{
    // Without columns the signals below would name a last column of -1.
    if (row < 0 || row >= RowCount() || d->cols == 0)
        return;
    d->rows[size_t(row)].cells = cells.mid(0, d->cols);
    if (row < d->fixedRows)
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, d->cols - 1);
    else
        Q_EMIT dataChanged(index(viewRow(row), 0), index(viewRow(row), d->cols - 1));
}

void GridModel::setHeaders(const QStringList& captions)
{
    if (d->fixedRows > 0)
        setRowCells(0, captions);
}

int GridModel::appendRow()
{
    // The new row goes directly above the footer, and its grid row is returned for the setCell()
    // calls that follow.
    const int row = lastDataRow() + 1;
    insertRowAt(row);
    return row;
}

void GridModel::insertRowAt(int row)
{
    // Keeps the new row between header and footer: with a header, row 0 becomes 1.
    row = std::clamp(row, firstDataRow(), lastDataRow() + 1);
    beginInsertRows({}, viewRow(row), viewRow(row));
    d->rows.insert(d->rows.begin() + row, Row{});
    endInsertRows();
}

void GridModel::removeRowAt(int row)
{
    if (!isDataRow(row))
        return;
    if (dataRowCount() == 1) {
        // The last remaining data row is emptied, ticks included, to keep the rule of at least
        // one.
        d->rows[size_t(row)] = Row{};
        if (d->cols > 0)
            Q_EMIT dataChanged(index(viewRow(row), 0), index(viewRow(row), d->cols - 1));
        return;
    }
    beginRemoveRows({}, viewRow(row), viewRow(row));
    d->rows.erase(d->rows.begin() + row);
    endRemoveRows();
}

// Replaces all data rows in one model reset, which is one signal to the views instead of one per
// cell. Header and footer are carried over and all ticks are cleared. Given 2 rows, a grid with
// header and footer ends with 4.
void GridModel::setDataRows(std::vector<QStringList> rows)
{
    beginResetModel();
    std::vector<Row> all;
    all.reserve(size_t(d->fixedRows) + std::max<size_t>(rows.size(), 1) + size_t(d->footerRows));
    if (d->fixedRows > 0)
        all.push_back(std::move(d->rows.front()));
    for (QStringList& cells : rows)
        all.push_back(Row{std::move(cells), 0});
    // An empty list still leaves one blank data row.
    if (rows.empty())
        all.emplace_back();
    if (d->footerRows > 0)
        all.push_back(std::move(d->rows.back()));
    d->rows = std::move(all);
    endResetModel();
}

// Looks at texts only: a row with a tick but no text counts as empty, as does a row outside the
// grid.
bool GridModel::rowIsEmpty(int row) const
{
    if (row < 0 || row >= RowCount())
        return true;
    const QStringList& cells = d->rows[size_t(row)].cells;
    return std::all_of(cells.cbegin(), cells.cbegin() + std::min<qsizetype>(cells.size(), d->cols),
                       [](const QString& s) { return s.isEmpty(); });
}

// Compares stored texts exactly, not what displayText shows, and all pairs must match. To find the
// next match, pass the found row plus 1; a negative start means the first data row. An empty match
// list accepts the first row looked at.
int GridModel::findRow(const QList<QPair<int, QString>>& match, int from) const
{
    const int last = lastDataRow();
    for (int row = from < 0 ? firstDataRow() : std::max(from, firstDataRow()); row <= last; ++row) {
        const bool same = std::all_of(match.cbegin(), match.cend(), [&](const QPair<int, QString>& m) {
            return d->text(m.first, row) == m.second;
        });
        if (same)
            return row;
    }
    return -1;
}

void GridModel::setColumnWidth(int col, int width)
{
    if (col < 0 || col >= d->cols)
        return;
    // Width 0 is how a column is hidden, so negative widths hide it as well.
    width = std::max(width, 0);
    // Setting the same width again sends no signal, so a handler that writes the width back does
    // not loop.
    if (d->widths[size_t(col)] == width)
        return;
    d->widths[size_t(col)] = width;
    Q_EMIT columnWidthChanged(col, width);
}

int GridModel::columnWidth(int col) const
{
    return col >= 0 && col < d->cols ? d->widths[size_t(col)] : 0;
}

void GridModel::setColumnAlignment(int col, Qt::Alignment a)
{
    if (col < 0 || col >= d->cols)
        return;
    // An alignment that names only the horizontal side is centred vertically. Right alignment also
    // marks a number column for the exports.
    if (!(a & Qt::AlignVertical_Mask))
        a |= Qt::AlignVCenter;
    d->aligns[size_t(col)] = a;
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, col), index(rowCount() - 1, col), {Qt::TextAlignmentRole});
}

Qt::Alignment GridModel::columnAlignment(int col) const
{
    return col >= 0 && col < d->cols ? d->aligns[size_t(col)] : Qt::AlignLeft | Qt::AlignVCenter;
}

void GridModel::setEditable(bool on)
{
    // Only the default for flags(): when canEdit is set, that decides for each cell instead.
    d->editable = on;
}
bool GridModel::isEditable() const
{
    return d->editable;
}

void GridModel::setCheckColumn(int col, bool on)
{
    if (col < 0 || col >= std::min(d->cols, kMaxCheckColumns))
        return;
    // The 1 must be 64 bits wide, or the shift would fail for the higher columns. Ticks already
    // stored in the rows are not touched.
    const quint64 bit = quint64(1) << col;
    d->checkColumns = on ? d->checkColumns | bit : d->checkColumns & ~bit;
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, col), index(rowCount() - 1, col), {Qt::CheckStateRole});
}

bool GridModel::isCheckColumn(int col) const
{
    // The range is tested before the shift, since shifting a 64-bit value by 64 or more is
    // undefined.
    return col >= 0 && col < kMaxCheckColumns && (d->checkColumns >> col) & 1;
}

bool GridModel::isChecked(int col, int row) const
{
    return isCheckColumn(col) && isDataRow(row) && (d->rows[size_t(row)].checks >> col) & 1;
}

// Sends dataChanged but not checkToggled, so a handler can tell a user's click from a tick set by
// the program.
void GridModel::setChecked(int col, int row, bool checked)
{
    if (!isCheckColumn(col) || !isDataRow(row))
        return;
    quint64& checks = d->rows[size_t(row)].checks;
    const quint64 bit = quint64(1) << col;
    checks = checked ? checks | bit : checks & ~bit;
    Q_EMIT dataChanged(index(viewRow(row), col), index(viewRow(row), col), {Qt::CheckStateRole});
}

QByteArray GridModel::csvText() const
{
    // Hidden columns are left out here, unlike in CsvOfAllCells().
    std::vector<int> visible;
    for (int c = 0; c < d->cols; ++c)
        if (d->widths[size_t(c)] > 0)
            visible.push_back(c);

    QByteArray out("\xEF\xBB\xBF");
    QByteArray quoted;
    auto field = [&](const QString& text) {
        const QByteArray raw = text.toUtf8();
        // Every quote doubles and two enclose the field.
        quoted.resize(2 * raw.size() + 2);
        const size_t n = csv_write(quoted.data(), size_t(quoted.size()), raw.constData(), size_t(raw.size()));
        out.append(quoted.constData(), qsizetype(n));
    };
    for (int row = 0; row < RowCount(); ++row) {
        bool first = true;
        for (int col : visible) {
            if (!first)
                out.append(',');
            first = false;
            // The header is never treated as a number, even above a right-aligned column. Other
            // rows take their display text and the column's alignment.
            field(row < d->fixedRows
                      ? SpreadsheetCsvCell(d->text(col, row), false)
                      : SpreadsheetCsvCell(data(index(viewRow(row), col), Qt::DisplayRole).toString(),
                                           d->aligns[size_t(col)] & Qt::AlignRight));
        }
        out.append("\r\n");
    }
    return out;
}

bool GridModel::exportCsv(const QString& path, QString* errorText) const
{
    QSaveFile file(path);
    const bool ok = file.open(QIODevice::WriteOnly) && file.write(csvText()) >= 0 && file.commit();
    if (!ok && errorText)
        *errorText = file.errorString();
    return ok;
}

int GridModel::rowCount(const QModelIndex& parent) const
{
    // A table has no children, so a valid parent gives 0. The footer is counted, as views show it
    // as the last row.
    return parent.isValid() ? 0 : RowCount() - d->fixedRows;
}

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : d->cols;
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !checkIndex(index, CheckIndexOption::ParentIsInvalid))
        return {};
    const int col = index.column();
    const int row = gridRow(index.row());
    const bool footer = isFooterRow(row);
    switch (role) {
    case Qt::DisplayRole:
        // The footer shows its stored text: displayText is asked about data rows only.
        if (displayText && !footer)
            return displayText(col, row, d->text(col, row));
        return d->text(col, row);
    case Qt::EditRole:
        return d->text(col, row);
    case Qt::TextAlignmentRole:
        return int(d->aligns[size_t(col)]);
    case Qt::BackgroundRole:
        // The footer's grey comes first, so cellColor is never asked about it.
        if (footer)
            return QColor(0xEE, 0xEE, 0xEE);
        if (cellColor)
            if (const auto c = cellColor(col, row))
                return *c;
        return {};
    case Qt::ForegroundRole:
        if (cellFontColor && !footer)
            if (const auto c = cellFontColor(col, row))
                return *c;
        return {};
    case Qt::CheckStateRole:
        if (isCheckColumn(col) && !footer)
            return isChecked(col, row) ? Qt::Checked : Qt::Unchecked;
        return {};
    default:
        return {};
    }
}

// The way in for a view's edits. False means nothing was stored, and the view goes on showing the
// old value.
bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || !checkIndex(index, CheckIndexOption::ParentIsInvalid))
        return false;
    const int col = index.column();
    const int row = gridRow(index.row());
    if (!isDataRow(row))
        return false;
    if (role == Qt::CheckStateRole) {
        if (!isCheckColumn(col))
            return false;
        // Only fully checked counts as on; a partial state becomes unchecked.
        const bool on = value.toInt() == Qt::Checked;
        setChecked(col, row, on);
        Q_EMIT checkToggled(col, row, on);
        return true;
    }
    // flags() is asked again because setData() can be called without a view having checked it.
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    QString text = value.toString();
    if (validate) {
        // validate may return a changed text, which is stored in place of the typed one, or
        // nothing to refuse the edit.
        auto accepted = validate(col, row, text);
        if (!accepted)
            return false;
        text = std::move(*accepted);
    }
    setCell(col, row, text);
    // Sent after storing, so a handler that reads the cell finds the new text.
    Q_EMIT cellEdited(col, row);
    return true;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < d->cols) {
        if (role == Qt::DisplayRole && d->fixedRows > 0)
            return d->text(section, 0);
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
    }
    // Vertical headers, and columns of a grid without a header row, get Qt's own numbering.
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || !checkIndex(index, CheckIndexOption::ParentIsInvalid))
        return Qt::NoItemFlags;
    const int col = index.column();
    const int row = gridRow(index.row());
    // The footer can be neither selected, ticked nor edited.
    if (isFooterRow(row))
        return Qt::ItemIsEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (isCheckColumn(col))
        f |= Qt::ItemIsUserCheckable;
    // A hidden column is not editable, whatever canEdit would say.
    if (d->widths[size_t(col)] > 0 && (canEdit ? canEdit(col, row) : d->editable))
        f |= Qt::ItemIsEditable;
    return f;
}

void ClearGrid(GridModel& grid)
{
    // Header and footer stay; one blank data row remains.
    grid.setDataRows({});
}

void ClearFooter(GridModel& grid)
{
    if (grid.FooterRows() == 0)
        return;
    // The footer, where there is one, is the last grid row.
    const int footer = grid.RowCount() - 1;
    for (int c = 0; c < grid.ColCount(); ++c)
        grid.setCell(c, footer, QString());
}

// A header or footer row number is ignored.
void RemoveGridRow(GridModel& grid, int r)
{
    // removeRowAt keeps the only data row, emptied.
    grid.removeRowAt(r);
}

} // namespace velmora
