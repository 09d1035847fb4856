/*
 * Writes a grid to CSV or XLSX and prepares the file name and folder for it. The XLSX export takes
 * the visible columns as displayed, while CsvOfAllCells takes the stored text of every column.
 * Both CSV writers, here and in the grid, pass their cells through SpreadsheetCsvCell, and
 * numberOf decides for both formats what reads as a number. Failures come back as false, with a
 * text for the user where the caller gave a place for it.
 */
#include "core/grid_export.h"

#include "core/grid_model.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>
#include <csv.h>
#include <optional>
#include <xlsxwriter.h>

namespace velmora {

namespace {

// "1,234" or "-5" as a number; thousands separators and a fraction are accepted.
std::optional<double> numberOf(const QString& text)
{
    // Commas must stand at proper thousands: "1,234" and "1234.5" match, "12,34" and "+5" do not.
    static const QRegularExpression shape(QStringLiteral("^-?(\\d{1,3}(,\\d{3})+|\\d+)(\\.\\d+)?$"));
    const QString t = text.trimmed();
    if (!shape.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    // The conversion still fails for a number too large for a double; such a cell stays text.
    const double v = QString(t).remove(u',').toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

} // namespace

QString SpreadsheetCsvCell(const QString& text, bool numberColumn)
{
    if (text.isEmpty())
        return text;
    const QChar c = text.front();
    const bool formulaStart = c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r';
    // "-5" stays as it is in a number column but becomes "'-5" in a text column; "-abc" gets the
    // quote in both.
    if (!formulaStart || (numberColumn && c == u'-' && numberOf(text)))
        return text;
    return u'\'' + text;
}

// The order of the steps matters: removing a character can expose a trailing dot or a reserved
// name, as "NUL.?" becomes "NUL.", then "NUL", then "_NUL". The result is empty when nothing
// usable remains, as for "...".
QString CleanFileName(const QString& name)
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || QStringLiteral("<>:\"/\\|?*").contains(c))
            continue;
        out += c;
    }
    while (!out.isEmpty() && (out.endsWith(u'.') || out.endsWith(u' ')))
        out.chop(1);
    // Device names are reserved with an extension too, so "con.txt" becomes "_con.txt".
    static const QRegularExpression reserved(QStringLiteral("^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])(\\..*)?$"),
                                             QRegularExpression::CaseInsensitiveOption);
    if (reserved.match(out).hasMatch())
        out.prepend(u'_');
    return out;
}

QString ExportFolder()
{
#ifdef Q_OS_WIN
    return QStringLiteral("C:/Velmora");
#else
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
#endif
}

bool EnsureFolder(const QString& folder, QString* error)
{
    // mkpath also succeeds for a folder that is already there. An empty path is refused first.
    if (!folder.isEmpty() && QDir().mkpath(folder) && QFileInfo(folder).isDir())
        return true;
    if (error)
        *error = QStringLiteral("폴더를 만들 수 없습니다: ") + QDir::toNativeSeparators(folder);
    return false;
}

bool ExportCsv(const GridModel& grid, const QString& path, QString* error)
{
    return grid.exportCsv(path, error);
}

// Reads the stored cells and not the display texts, so formatting done by the grid's displayText
// does not reach the file.
QByteArray CsvOfAllCells(const GridModel& grid)
{
    QByteArray out("\xEF\xBB\xBF");
    QByteArray quoted;
    for (int row = 0; row < grid.RowCount(); ++row) {
        for (int col = 0; col < grid.ColCount(); ++col) {
            if (col > 0)
                out.append(',');
            const QByteArray raw =
                SpreadsheetCsvCell(grid.cell(col, row), grid.columnAlignment(col) & Qt::AlignRight).toUtf8();
            // Every quote doubles and two enclose the field.
            quoted.resize(2 * raw.size() + 2);
            // csv_write returns the bytes it produced, often fewer than the room given: a"b takes
            // 6 of 8. Only that part of the reused buffer is appended.
            const size_t n =
                csv_write(quoted.data(), size_t(quoted.size()), raw.constData(), size_t(raw.size()));
            out.append(quoted.constData(), qsizetype(n));
        }
        out.append("\r\n");
    }
    return out;
}

bool ExportCsvAllCells(const GridModel& grid, const QString& path, QString* error)
{
    // QSaveFile replaces the target only at commit(), so a failed write leaves an earlier file as
    // it was.
    QSaveFile file(path);
    const bool ok = file.open(QIODevice::WriteOnly) && file.write(CsvOfAllCells(grid)) >= 0 && file.commit();
    if (!ok && error)
        *error = file.errorString();
    return ok;
}

bool ExportXlsx(const GridModel& grid, const QString& path, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // The workbook is written beside the target and renamed, so a failure leaves no
    // half file under the chosen name.
    const QString temp = path + QStringLiteral(".part");
    QFile::remove(temp);
    lxw_workbook* book = workbook_new(QFile::encodeName(temp).constData());
    if (!book)
        return fail(QStringLiteral("파일을 만들 수 없습니다: ") + QDir::toNativeSeparators(path));
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    lxw_format* money = workbook_add_format(book);
    format_set_num_format(money, "#,##0");

    // Counts written columns apart from grid columns, so a hidden column (width 0) leaves no gap
    // in the sheet.
    int outCol = 0;
    for (int col = 0; col < grid.ColCount(); ++col) {
        if (grid.columnWidth(col) == 0)
            continue;
        const bool numeric = grid.columnAlignment(col) & Qt::AlignRight;
        // Pixels become character widths at about 7 pixels each: 64 gives about 9.1, and narrow
        // columns get at least 4.
        worksheet_set_column(sheet, lxw_col_t(outCol), lxw_col_t(outCol),
                             std::max(4.0, grid.columnWidth(col) / 7.0), nullptr);
        for (int row = 0; row < grid.RowCount(); ++row) {
            const bool header = row < grid.FixedRows();
            // The header is no row of the Qt model, so its text comes from cell(); the others go
            // through data() to get their display text.
            const QString text =
                header ? grid.cell(col, row)
                       : grid.data(grid.index(grid.viewRow(row), col), Qt::DisplayRole).toString();
            const auto value = numeric && !header ? numberOf(text) : std::nullopt;
            // The format shows no fraction, but the value in the cell keeps it. An empty text
            // matches no number and writes no cell.
            if (value)
                worksheet_write_number(sheet, lxw_row_t(row), lxw_col_t(outCol), *value, money);
            else if (!text.isEmpty())
                worksheet_write_string(sheet, lxw_row_t(row), lxw_col_t(outCol), text.toUtf8().constData(),
                                       header ? bold : nullptr);
        }
        ++outCol;
    }
    // Closing is what writes the file and frees the workbook with its sheet and formats; none of
    // them may be used afterwards.
    if (workbook_close(book) != LXW_NO_ERROR) {
        QFile::remove(temp);
        return fail(QStringLiteral("파일을 저장할 수 없습니다: ") + QDir::toNativeSeparators(path));
    }
    // QFile::rename does not overwrite, so the old file has to go first. This happens only once
    // the new workbook is complete.
    QFile::remove(path);
    if (!QFile::rename(temp, path)) {
        QFile::remove(temp);
        return fail(QStringLiteral("파일을 저장할 수 없습니다: ") + QDir::toNativeSeparators(path));
    }
    return true;
}

} // namespace velmora
