// Fills the grid with 100,000 rows x 30 columns: the model alone, a shown view's first
// layout and paint, a refill under the shown view, and the cell-by-cell path.

#include "core/grid_model.h"
#include "ui/grid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <sys/resource.h>

using namespace velmora;

namespace {

// Times one bulk-filled GridModel through a chain of steps, then two fresh models filled one cell
// at a time, printing each step's wall time beside the process's peak memory. The steps from the
// first fill to the clear share a model, so each starts from the state the one before left and
// their order matters. Bulk fills get texts built beforehand, while the cell-by-cell times include
// building them.
constexpr int kRows = 100'000;
constexpr int kCols = 30;

long peakRssMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // Linux gives ru_maxrss in kilobytes, so 204,800 becomes 200 MB. It is a high-water mark: a
    // later figure does not drop when memory is freed.
    return u.ru_maxrss / 1024;
}

// Cells like a goods list: numbers, dates, names, money.
QString cellText(int row, int col)
{
    switch (col % 5) {
    case 0:
        return QString::number(row * 31 + col);
    case 1:
        return QStringLiteral("상품 이름 %1호").arg(row);
    case 2:
        // The month has one digit after the fixed 0 and the day runs from 10 to 27, so the result
        // is eight digits: row 20 gives 20240312.
        return QStringLiteral("20240%1%2").arg(row % 9 + 1).arg(10 + row % 18);
    case 3:
        return QString::number(qint64(row) * 1250);
    default:
        return QStringLiteral("규격 %1x%2").arg(col).arg(row % 100);
    }
}

std::vector<QStringList> makeRows()
{
    std::vector<QStringList> rows;
    rows.reserve(kRows);
    for (int r = 0; r < kRows; ++r) {
        QStringList cells;
        cells.reserve(kCols);
        for (int c = 0; c < kCols; ++c)
            cells << cellText(r, c);
        rows.push_back(std::move(cells));
    }
    return rows;
}

void report(const char* what, qint64 ms)
{
    std::printf("%-44s %7lld ms   peak RSS %5ld MB\n", what, static_cast<long long>(ms), peakRssMb());
}

} // namespace

int main(int argc, char** argv)
{
    // The platform plugin is chosen when QApplication is built, so the default must be set before
    // it; a value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("grid: %d rows x %d columns\n", kRows, kCols);
    report("start", 0);

    QElapsedTimer t;
    t.start();
    auto rows = makeRows();
    report("build the cell texts", t.elapsed());

    GridModel model(kCols, 1, 1);
    QStringList headers;
    for (int c = 0; c < kCols; ++c)
        headers << QStringLiteral("열 %1").arg(c);
    model.setHeaders(headers);
    t.restart();
    model.setDataRows(std::move(rows));
    report("model fill (setDataRows)", t.elapsed());

    Grid grid(&model);
    // Columns 6, 13, 20 and 27 get width 0, the other columns 80.
    for (int c = 0; c < kCols; ++c)
        model.setColumnWidth(c, c % 7 == 6 ? 0 : 80);
    grid.resize(1280, 800);
    t.restart();
    grid.show();
    QCoreApplication::processEvents();
    const QPixmap shot = grid.grab();
    report("view first layout and paint", t.elapsed());

    // Scrolling and moving the current cell happen before the restart, so the figure covers the
    // pending events and the paint.
    grid.scrollToBottom();
    grid.setCurrentCell(1, model.lastDataRow());
    t.restart();
    QCoreApplication::processEvents();
    grid.grab();
    report("view scroll to the end and paint", t.elapsed());

    // The first fill moved the texts away, so they are built again before the clock restarts.
    rows = makeRows();
    t.restart();
    model.setDataRows(std::move(rows));
    QCoreApplication::processEvents();
    grid.grab();
    report("refill under the shown view and paint", t.elapsed());

    t.restart();
    ClearGrid(model);
    QCoreApplication::processEvents();
    report("ClearGrid under the shown view", t.elapsed());

    GridModel cells(kCols, 1, 1);
    t.restart();
    // Texts go to rows 1 to 100,000; the count of 100,002 leaves room for row 0 and one row after
    // them.
    cells.setRowCount(kRows + 2);
    for (int r = 1; r <= kRows; ++r)
        for (int c = 0; c < kCols; ++c)
            cells.setCell(c, r, cellText(r, c));
    report("cell-by-cell fill, no view (setCell)", t.elapsed());

    // The same under a shown view: every cell announces its change to the view.
    GridModel shownCells(kCols, 1, 1);
    Grid shownGrid(&shownCells);
    shownGrid.resize(1280, 800);
    shownGrid.show();
    QCoreApplication::processEvents();
    t.restart();
    shownCells.setRowCount(kRows + 2);
    for (int r = 1; r <= kRows; ++r)
        for (int c = 0; c < kCols; ++c)
            shownCells.setCell(c, r, cellText(r, c));
    QCoreApplication::processEvents();
    report("cell-by-cell fill under a shown view", t.elapsed());

    t.restart();
    const QByteArray csv = cells.csvText();
    report("CSV text of the cell-by-cell grid", t.elapsed());
    std::printf("screenshot %dx%d, csv %lld MB\n", shot.width(), shot.height(),
                static_cast<long long>(csv.size() >> 20));
    return 0;
}
