#pragma once
// Files for spreadsheet programs from any grid: the comma-separated file (the grid's own
// CSV, UTF-8 with a byte-order mark) and an XLSX workbook with numbers as numbers.

#include <QString>

namespace velmora {

class GridModel;

// The name without the characters Windows forbids in a file name (<>:"/\|?* and control
// characters), without trailing dots and blanks, and not a reserved device name.
QString CleanFileName(const QString& name);

// Where exported files go: C:\Velmora on Windows, the user's documents folder elsewhere.
QString ExportFolder();
// Creates the folder when missing; false with the reason in *error.
bool EnsureFolder(const QString& folder, QString* error = nullptr);

// A cell as written into a CSV file. A text beginning with "=", "+", "-", "@", a tab or a
// carriage return would run as a formula in a spreadsheet program, so it gets a leading
// single quote and reads as text; a number of a number column (right-aligned, as the
// XLSX export decides) stays a number, "-5" included.
QString SpreadsheetCsvCell(const QString& text, bool numberColumn);

// The visible columns as shown: header, data rows and footer. Cells of right-aligned
// columns that read as numbers are stored as numbers.
bool ExportXlsx(const GridModel& grid, const QString& path, QString* error = nullptr);
bool ExportCsv(const GridModel& grid, const QString& path, QString* error = nullptr);
// Every column, hidden ones included, with the cells' stored texts (numbers without
// separators): the file a ledger is exported to.
QByteArray CsvOfAllCells(const GridModel& grid);
bool ExportCsvAllCells(const GridModel& grid, const QString& path, QString* error = nullptr);

} // namespace velmora
