#pragma once
// The context menu that offers a list's export for spreadsheets (CSV and XLSX).

#include <QString>

class QWidget;

namespace velmora {

class Grid;
class MessageDialogs;

// Adds "엑셀(XLSX)로 저장" and "CSV로 저장" to the context menu of `on` (the grid itself, or
// its header when the grid's rows have a popup of their own). Files go to the export
// folder under `baseName` and the outcome is told through the dialog service.
void AddExportMenu(Grid* grid, QWidget* on, MessageDialogs& dialogs, const QString& baseName);

// Tells that an export went to `path` and offers to open its folder.
void TellExported(MessageDialogs& dialogs, const QString& path);

// Writes the grid to the export folder as baseName.csv or .xlsx; reports a failure or
// the written path. Returns the path, or an empty text on failure.
QString ExportGridFile(Grid* grid, MessageDialogs& dialogs, const QString& baseName, bool xlsx);

} // namespace velmora
