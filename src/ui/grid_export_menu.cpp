/*
 * Turns a right click on a widget into a file made from the grid behind it. AddExportMenu hooks up
 * the menu, the chosen format goes to ExportGridFile, and that prepares the folder, writes the
 * file and ends in a dialog either way. After a success TellExported offers to open the folder.
 */
#include "ui/grid_export_menu.h"

#include "core/grid_export.h"
#include "core/message_dialogs.h"
#include "ui/grid.h"

#include <QDir>
#include <QFileInfo>
#include <QMenu>

namespace velmora {

QString ExportGridFile(Grid* grid, MessageDialogs& dialogs, const QString& baseName, bool xlsx)
{
    const QString folder = ExportFolder();
    QString error;
    QString path;
    bool ok = EnsureFolder(folder, &error);
    if (ok) {
        path = QDir(folder).filePath(CleanFileName(baseName) +
                                     (xlsx ? QStringLiteral(".xlsx") : QStringLiteral(".csv")));
        // Both steps report into the same `error`, so the message below carries the text of
        // whichever step failed; a failed folder skips the writing.
        ok = xlsx ? ExportXlsx(grid->grid(), path, &error) : ExportCsv(grid->grid(), path, &error);
    }
    if (!ok) {
        dialogs.ShowMessageDialog(QStringLiteral("엑셀변환"), 3,
                                  QStringLiteral("파일을 저장하지 못했습니다.\r") + error);
        return {};
    }
    TellExported(dialogs, path);
    return path;
}

void TellExported(MessageDialogs& dialogs, const QString& path)
{
    const QFileInfo file(path);
    if (dialogs.ShowMessageDialog(QStringLiteral("엑셀변환"), 4,
                                  QStringLiteral("변환 작업이 완료 되었습니다.\r파일: ") +
                                      QDir::toNativeSeparators(file.absoluteFilePath()) +
                                      QStringLiteral("\r\r저장한 폴더를 여시겠습니까?")) == 1)
        dialogs.openFolder(file.absolutePath());
}

void AddExportMenu(Grid* grid, QWidget* on, MessageDialogs& dialogs, const QString& baseName)
{
    on->setContextMenuPolicy(Qt::CustomContextMenu);
    // With the grid as context object the connection ends when the grid is destroyed. `dialogs` is
    // captured by reference and has to outlive it.
    QObject::connect(on, &QWidget::customContextMenuRequested, grid,
                     [grid, on, &dialogs, baseName](const QPoint& at) {
                         QMenu menu(grid);
                         QAction* xlsx = menu.addAction(QStringLiteral("엑셀(XLSX)로 저장"));
                         QAction* csv = menu.addAction(QStringLiteral("CSV로 저장"));
                         QAction* chosen = menu.exec(on->mapToGlobal(at));
                         // Dismissing the menu yields a null pointer, which matches neither
                         // action, so nothing is written.
                         if (chosen == xlsx || chosen == csv)
                             ExportGridFile(grid, dialogs, baseName, chosen == xlsx);
                     });
}

} // namespace velmora
