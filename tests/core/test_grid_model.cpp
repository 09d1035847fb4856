/*
 * Drives a GridModel through loading, editing, ticking, searching and CSV export, and compares the
 * results cell by cell. Two row numberings meet here: cell, setCell, RowCount and the signals
 * count grid rows from the header down, while index, data, flags and rowCount count Qt model rows,
 * which leave the header out. With one header row, grid row 1 is therefore model row 0. Cases
 * build their grid directly or through aGrid, look at it through column0, and read exported bytes
 * back with parseCsv, so quoting is judged by an independent parser.
 */
#include "core/grid_export.h"
#include "core/grid_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <csv.h>

using namespace velmora;

namespace {

// A grid with `data` rows whose column 0 reads "r1", "r2", ... and a footer "합계" when it has one.
std::unique_ptr<GridModel> aGrid(int fixed, int footer, int data, int cols = 3)
{
    // The constructor takes columns, then header rows, then footer rows. A new grid already holds
    // one data row, so `data` of 0 still gives a blank one.
    auto g = std::make_unique<GridModel>(cols, fixed, footer);
    QStringList headers;
    for (int c = 0; c < cols; ++c)
        headers << QStringLiteral("H%1").arg(c);
    // This also runs when `fixed` is 0; the headings then belong to no grid row, and column0
    // starts directly with "r1".
    g->setHeaders(headers);
    std::vector<QStringList> rows;
    // Each row gets two texts, so with the default three columns column 2 stays blank and is free
    // to serve as the check column.
    for (int r = 1; r <= data; ++r)
        rows.push_back({QStringLiteral("r%1").arg(r), QStringLiteral("x")});
    g->setDataRows(std::move(rows));
    // The footer's index depends on the number of data rows, so its text goes in after they are
    // loaded: with one header and three data rows it is row 4.
    if (footer)
        g->setCell(0, g->RowCount() - 1, QStringLiteral("합계"));
    return g;
}

QStringList column0(const GridModel& g)
{
    QStringList out;
    for (int r = 0; r < g.RowCount(); ++r)
        out << g.cell(0, r);
    return out;
}

// Reads CSV back with libcsv's own parser.
QList<QStringList> parseCsv(const QByteArray& bytes)
{
    // Collects fields in `row` until the row callback moves them into `rows`; libcsv hands its
    // address back to both callbacks.
    struct Out
    {
        QList<QStringList> rows;
        QStringList row;
    } out;
    csv_parser p;
    // Strict mode makes libcsv stop at a misplaced quote instead of guessing, so badly quoted
    // output shows up as missing rows. The appended terminator is not counted in the length the
    // field callback receives.
    csv_init(&p, CSV_STRICT | CSV_APPEND_NULL);
    // Neither callback may capture anything, because libcsv takes plain C function pointers; all
    // state travels through the last argument.
    auto onField = [](void* s, size_t n, void* o) {
        static_cast<Out*>(o)->row << QString::fromUtf8(static_cast<const char*>(s), qsizetype(n));
    };
    auto onRow = [](int, void* o) {
        auto* out = static_cast<Out*>(o);
        out->rows << out->row;
        out->row.clear();
    };
    csv_parse(&p, bytes.constData(), size_t(bytes.size()), onField, onRow, &out);
    // Delivers a last field and row that no line end has closed. It has to run before the result
    // is read and before the parser is freed.
    csv_fini(&p, onField, onRow, &out);
    csv_free(&p);
    return out.rows;
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data supplies the rows for the slot
// of the same name without that ending, so the two must be renamed together.
class TestGridModel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void modelTester_data()
    {
        QTest::addColumn<int>("fixed");
        QTest::addColumn<int>("footer");
        QTest::newRow("header") << 1 << 0;
        QTest::newRow("header and footer") << 1 << 1;
        QTest::newRow("bare") << 0 << 0;
    }
    // Runs a long series of changes under Qt's model tester, which checks the model's structure
    // and signals at each change. Most steps need no check of their own, since a wrong begin or
    // end signal already fails the test.
    void modelTester()
    {
        QFETCH(int, fixed);
        QFETCH(int, footer);
        GridModel g(4, fixed, footer);
        // Attached before the first change so that it sees them all, and declared after the grid
        // so that it is destroyed first.
        QAbstractItemModelTester tester(&g, QAbstractItemModelTester::FailureReportingMode::QtTest);
        g.setCheckColumn(1);
        g.setColumnWidth(3, 0);
        g.setEditable(true);
        g.setHeaders({QStringLiteral("번호"), QStringLiteral("선택"), QStringLiteral("이름")});
        // The rows are shorter than the four columns on purpose, one with a single cell and one
        // with an empty cell in the middle.
        g.setDataRows({{QStringLiteral("1")}, {QStringLiteral("2"), {}, QStringLiteral("나")}});
        g.appendRow();
        g.insertRowAt(g.firstDataRow());
        g.setCell(2, g.firstDataRow(), QStringLiteral("가"));
        g.setChecked(1, g.lastDataRow(), true);
        QVERIFY(g.setData(g.index(0, 1), Qt::Checked, Qt::CheckStateRole));
        // Text edits through setData are refused by default; this one passes because of
        // setEditable above.
        QVERIFY(g.setData(g.index(0, 2), QStringLiteral("다"), Qt::EditRole));
        g.setRowCount(g.RowCount() + 5);
        // A request below the minimum is raised to header, footer and one data row, which the next
        // line confirms.
        g.setRowCount(0);
        QCOMPARE(g.dataRowCount(), 1);
        g.setDataRows(std::vector<QStringList>(50, QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        // From 50 data rows this leaves 49 and the next call 48. ClearGrid goes down to one, and
        // the last RemoveGridRow only empties that one, so the model ends with one data row plus
        // the footer.
        RemoveGridRow(g, g.firstDataRow() + 3);
        g.removeRowAt(g.lastDataRow());
        ClearGrid(g);
        RemoveGridRow(g, g.firstDataRow());
        QCOMPARE(g.rowCount(), 1 + footer);
    }

    void newGridHoldsOneDataRow()
    {
        GridModel g(3, 1, 1);
        // RowCount() and rowCount() differ only by the header rows: header 0, data 1 and footer 2
        // make three here.
        QCOMPARE(g.RowCount(), 3);
        QCOMPARE(g.firstDataRow(), 1);
        QCOMPARE(g.lastDataRow(), 1);
        QCOMPARE(g.rowCount(), 2); // data row + footer; the header is the view's header
        QVERIFY(g.isFooterRow(2));
        g.setHeaders({QStringLiteral("품 명"), QStringLiteral("단 가")});
        QCOMPARE(g.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("단 가"));
        // Two headings were given for three columns; the third reads empty instead of falling back
        // to Qt's section number.
        QCOMPARE(g.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QString());
    }

    void clearGrid_data()
    {
        QTest::addColumn<int>("fixed");
        QTest::addColumn<int>("footer");
        QTest::newRow("header") << 1 << 0;
        QTest::newRow("header and footer") << 1 << 1;
        QTest::newRow("bare") << 0 << 0;
    }
    // Clearing collapses the data rows to a single blank one and leaves header and footer texts
    // alone.
    void clearGrid()
    {
        QFETCH(int, fixed);
        QFETCH(int, footer);
        auto g = aGrid(fixed, footer, 5);
        g->setCheckColumn(2);
        g->setChecked(2, g->firstDataRow(), true);
        ClearGrid(*g);
        // Five data rows become one: 1 + 1 + 1 = 3 with header and footer, 0 + 1 + 0 = 1 for the
        // bare grid.
        QCOMPARE(g->RowCount(), fixed + 1 + footer);
        QVERIFY(g->rowIsEmpty(g->firstDataRow()));
        QVERIFY(!g->isChecked(2, g->firstDataRow()));
        if (fixed)
            QCOMPARE(g->cell(0, 0), QStringLiteral("H0"));
        if (footer)
            QCOMPARE(g->cell(0, g->RowCount() - 1), QStringLiteral("합계"));
    }

    void removeGridRow_data()
    {
        QTest::addColumn<int>("fixed");
        QTest::addColumn<int>("footer");
        QTest::addColumn<int>("data");
        // A grid row, header included: with a header 2 means "r2", without one 0 means "r1".
        QTest::addColumn<int>("remove");
        QTest::addColumn<QStringList>("after"); // column 0 of every row, header and footer included
        QTest::newRow("middle row") << 1 << 0 << 3 << 2 << QStringList{"H0", "r1", "r3"};
        QTest::newRow("last of two") << 1 << 0 << 2 << 2 << QStringList{"H0", "r1"};
        QTest::newRow("only row is emptied") << 1 << 0 << 1 << 1 << QStringList{"H0", ""};
        QTest::newRow("footer: row removed") << 1 << 1 << 2 << 1 << QStringList{"H0", "r2", "합계"};
        // Three rows counting the footer, yet the one data row stays (emptied) above it.
        QTest::newRow("footer: only row is emptied") << 1 << 1 << 1 << 1 << QStringList{"H0", "", "합계"};
        QTest::newRow("header untouched") << 1 << 0 << 2 << 0 << QStringList{"H0", "r1", "r2"};
        // With one header and two data rows the footer is row 3, and asking for its removal
        // changes nothing.
        QTest::newRow("footer untouched") << 1 << 1 << 2 << 3 << QStringList{"H0", "r1", "r2", "합계"};
        QTest::newRow("beyond the grid") << 1 << 0 << 2 << 9 << QStringList{"H0", "r1", "r2"};
        QTest::newRow("no header: first of two") << 0 << 0 << 2 << 0 << QStringList{"r2"};
    }
    // Removes one row from a fresh grid and compares the whole first column, so a header or footer
    // that moved or vanished is noticed too.
    void removeGridRow()
    {
        QFETCH(int, fixed);
        QFETCH(int, footer);
        QFETCH(int, data);
        QFETCH(int, remove);
        QFETCH(QStringList, after);
        auto g = aGrid(fixed, footer, data);
        g->setCheckColumn(2);
        g->setChecked(2, g->lastDataRow(), true);
        RemoveGridRow(*g, remove);
        QCOMPARE(column0(*g), after);
        // Only a sole data row stays in place after removal, so only then can its blank cells and
        // cleared tick be looked at. The isDataRow test leaves out targets that are header or
        // footer.
        if (data == 1 && g->isDataRow(remove)) {
            QVERIFY(g->rowIsEmpty(remove));
            QVERIFY(!g->isChecked(2, remove));
        }
    }

    void rowCountKeepsHeaderFooterAndOneDataRow()
    {
        auto g = aGrid(1, 1, 3);
        // The argument is the total with header and footer, so 6 means four data rows; the new
        // blank one goes in above the footer.
        g->setRowCount(6);
        QCOMPARE(column0(*g), (QStringList{"H0", "r1", "r2", "r3", "", "합계"}));
        QCOMPARE(g->dataRowCount(), 4);
        // One is less than the minimum of 1 + 1 + 1 = 3, so the grid stops at three rows and keeps
        // the first data row with its text.
        g->setRowCount(1);
        QCOMPARE(column0(*g), (QStringList{"H0", "r1", "합계"}));
    }

    void rowsAndCells()
    {
        auto g = aGrid(1, 1, 2);
        // Returns the grid row of the new row: header 0, "r1" 1, "r2" 2, so 3, and the footer
        // moves on to 4.
        const int added = g->appendRow();
        QCOMPARE(added, 3);
        // Four texts for three columns: the surplus one is dropped.
        g->setRowCells(
            added, {QStringLiteral("r3"), QStringLiteral("y"), QStringLiteral("z"), QStringLiteral("cut")});
        QCOMPARE(g->rowCells(added), (QStringList{"r3", "y", "z"}));
        g->insertRowAt(1);
        QCOMPARE(column0(*g), (QStringList{"H0", "", "r1", "r2", "r3", "합계"}));
        g->insertRowAt(0); // clamped below the header
        QCOMPARE(g->cell(0, 0), QStringLiteral("H0"));
        QCOMPARE(g->rowCells(1), QStringList(3));
        // Out of range is ignored and reads empty.
        g->setCell(7, 1, QStringLiteral("x"));
        g->setCell(0, 99, QStringLiteral("x"));
        QCOMPARE(g->cell(7, 1), QString());
        QCOMPARE(g->cell(0, -1), QString());
    }

    // A view redoes its layout at each model signal, so a load of 1000 rows must arrive as one
    // reset and not as row insertions.
    void bulkLoadIsOneReset()
    {
        GridModel g(30, 1, 1);
        QSignalSpy resets(&g, &QAbstractItemModel::modelReset);
        QSignalSpy inserts(&g, &QAbstractItemModel::rowsInserted);
        std::vector<QStringList> rows(1000, QStringList(30, QStringLiteral("셀")));
        g.setDataRows(std::move(rows));
        QCOMPARE(resets.count(), 1);
        QCOMPARE(inserts.count(), 0);
        QCOMPARE(g.dataRowCount(), 1000);
        // Grid row 1000 is the last data row because the header takes row 0; the footer follows at
        // 1001.
        QCOMPARE(g.cell(29, 1000), QStringLiteral("셀"));
        QVERIFY(g.isFooterRow(1001));
        // An empty load still leaves one blank data row between header and footer.
        g.setDataRows({});
        QCOMPARE(g.RowCount(), 3);
    }

    // Covers the replaceable functions of a grid. They receive column first and then the grid row,
    // and an empty optional means no colour, or for validate a refused text.
    void hooks()
    {
        auto g = aGrid(1, 1, 2);
        g->displayText = [](int col, int, const QString& t) {
            return col == 1 ? QStringLiteral("<%1>").arg(t) : t;
        };
        g->cellColor = [](int, int row) -> std::optional<QColor> {
            return row == 2 ? std::optional<QColor>(Qt::yellow) : std::nullopt;
        };
        g->cellFontColor = [](int col, int) -> std::optional<QColor> {
            return col == 0 ? std::optional<QColor>(Qt::red) : std::nullopt;
        };
        // Decides cell by cell; column 1 becomes editable although setEditable is not called here.
        g->canEdit = [](int col, int) { return col == 1; };
        // What it returns is what gets stored, so "  new " ends up as "new".
        g->validate = [](int, int, const QString& t) -> std::optional<QString> {
            if (t.contains(QLatin1Char('!')))
                return std::nullopt;
            return t.trimmed();
        };
        g->setCell(1, g->RowCount() - 1, QStringLiteral("9"));

        // Qt's index takes row before column and counts from the first data row, while cell takes
        // column before grid row; index(0, 1) is the same cell as cell(1, 1).
        const QModelIndex r1c1 = g->index(0, 1);
        QCOMPARE(g->data(r1c1, Qt::DisplayRole).toString(), QStringLiteral("<x>"));
        // The edit role gives the stored text, so an editor never starts from the decorated "<x>"
        // and saves the brackets.
        QCOMPARE(g->data(r1c1, Qt::EditRole).toString(), QStringLiteral("x"));
        QCOMPARE(g->data(g->index(2, 1), Qt::DisplayRole).toString(), QStringLiteral("9")); // footer: no hook
        QCOMPARE(g->data(g->index(1, 0), Qt::BackgroundRole).value<QColor>(), QColor(Qt::yellow));
        QVERIFY(!g->data(r1c1, Qt::BackgroundRole).isValid());
        QCOMPARE(g->data(r1c1.siblingAtColumn(0), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));

        QVERIFY(g->flags(r1c1) & Qt::ItemIsEditable);
        QVERIFY(!(g->flags(r1c1.siblingAtColumn(0)) & Qt::ItemIsEditable));
        QVERIFY(!(g->flags(g->index(2, 1)) & Qt::ItemIsEditable)); // footer

        QSignalSpy edited(g.get(), &GridModel::cellEdited);
        QVERIFY(g->setData(r1c1, QStringLiteral("  new "), Qt::EditRole));
        QCOMPARE(g->cell(1, 1), QStringLiteral("new"));
        QVERIFY(!g->setData(r1c1, QStringLiteral("bad!"), Qt::EditRole));
        QCOMPARE(g->cell(1, 1), QStringLiteral("new"));
        QVERIFY(!g->setData(r1c1.siblingAtColumn(0), QStringLiteral("no"), Qt::EditRole));
        // Three edits were tried: one accepted, one refused by validate and one by canEdit. Only
        // the accepted one is announced.
        QCOMPARE(edited.count(), 1);
        QCOMPARE(edited.at(0), (QList<QVariant>{1, 1}));
    }

    void editingDefaults()
    {
        auto g = aGrid(1, 0, 1);
        QVERIFY(!(g->flags(g->index(0, 0)) & Qt::ItemIsEditable));
        g->setEditable(true);
        // Width 0 is how a column is hidden, and a hidden column is not editable even in an
        // editable grid.
        g->setColumnWidth(2, 0);
        QVERIFY(g->flags(g->index(0, 0)) & Qt::ItemIsEditable);
        QVERIFY(!(g->flags(g->index(0, 2)) & Qt::ItemIsEditable)); // hidden column
    }

    void checkBoxes()
    {
        auto g = aGrid(1, 1, 3);
        g->setCheckColumn(0);
        QVERIFY(!g->data(g->index(0, 1), Qt::CheckStateRole).isValid());
        // An unticked box must still answer with a valid value, because a view draws no box for an
        // invalid one.
        QCOMPARE(g->data(g->index(0, 0), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QVERIFY(!g->data(g->index(3, 0), Qt::CheckStateRole).isValid()); // footer
        QVERIFY(g->flags(g->index(0, 0)) & Qt::ItemIsUserCheckable);

        QSignalSpy toggled(g.get(), &GridModel::checkToggled);
        QVERIFY(g->setData(g->index(1, 0), Qt::Checked, Qt::CheckStateRole));
        QVERIFY(g->isChecked(0, 2));
        QCOMPARE(toggled.count(), 1);
        // The signal carries column, grid row and new state; model row 1 is reported as grid row
        // 2.
        QCOMPARE(toggled.at(0), (QList<QVariant>{0, 2, true}));
        QVERIFY(!g->setData(g->index(1, 1), Qt::Checked, Qt::CheckStateRole));

        // The mark travels with its row.
        g->insertRowAt(1);
        // The insertion above moves the ticked row from 2 to 3, and removing the blank row brings
        // it back to 2.
        QVERIFY(g->isChecked(0, 3));
        QVERIFY(!g->isChecked(0, 2));
        g->removeRowAt(1);
        QVERIFY(g->isChecked(0, 2));
        g->setChecked(0, 2, false);
        QCOMPARE(g->data(g->index(1, 0), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    }

    // All column and text pairs must match in the same row. The result is the grid row of the
    // first match at or below the optional start row, or -1.
    void findRow()
    {
        auto g = aGrid(1, 1, 0);
        g->setDataRows(
            {{"20240101", "7", "a"}, {"20240101", "8", "b"}, {"20240102", "7", "c"}, {"20240101", "8", "d"}});
        // Gives the footer a date that a data row also has and a number that none has, so the
        // search for both can only succeed by wrongly looking at the footer.
        g->setCell(0, g->RowCount() - 1, QStringLiteral("20240102"));
        g->setCell(1, g->RowCount() - 1, QStringLiteral("9"));
        using M = QList<QPair<int, QString>>;
        QCOMPARE(g->findRow(M{{0, "20240101"}, {1, "8"}}), 2);
        // Rows 2 and 4 both match; starting at 3 passes over the first.
        QCOMPARE(g->findRow(M{{0, "20240101"}, {1, "8"}}, 3), 4);
        QCOMPARE(g->findRow(M{{0, "20240102"}}), 3);
        QCOMPARE(g->findRow(M{{0, "20240102"}, {1, "9"}}), -1); // the footer is no data row
        QCOMPARE(g->findRow(M{{0, "20240103"}}), -1);
        QCOMPARE(g->findRow(M{{0, "20240101"}}, 0), 1); // the header is skipped
    }

    void csvExport()
    {
        GridModel g(4, 1, 1);
        g.setHeaders({QStringLiteral("번호"), QStringLiteral("숨김"), QStringLiteral("거래처"),
                      QStringLiteral("금액")});
        g.setColumnWidth(1, 0);
        // The texts hold what CSV has to quote: a comma, double quotes and a line break inside a
        // cell.
        g.setDataRows({{"1", "secret", "가나, 상회", "1200"},
                       {"2", "", "\"큰\" 마트", "-5"},
                       {"3", "", "두 줄\r\n상호", ""}});
        g.setCell(2, 4, QStringLiteral("합계"));
        g.setCell(3, 4, QStringLiteral("1195"));
        // The export writes the displayed text, so "1200" leaves as "1200원" and an empty amount as
        // "원"; the footer bypasses the hook and stays "1195".
        g.displayText = [](int col, int, const QString& t) {
            return col == 3 ? QStringLiteral("%1원").arg(t) : t;
        };

        const QByteArray csv = g.csvText();
        QVERIFY(csv.startsWith("\xEF\xBB\xBF"));
        QVERIFY(!csv.contains("secret"));
        QVERIFY(csv.contains("\"\"\"큰\"\" 마트\""));
        // Skips the three bytes of the UTF-8 mark, which would otherwise become part of the first
        // heading.
        const QList<QStringList> rows = parseCsv(csv.mid(3));
        // Three columns remain because the hidden one is left out. "-5원" starts with a minus and
        // is no plain number, so it gets the leading quote.
        const QList<QStringList> expected{
            {"번호", "거래처", "금액"},   {"1", "가나, 상회", "1200원"}, {"2", "\"큰\" 마트", "'-5원"},
            {"3", "두 줄\r\n상호", "원"}, {"", "합계", "1195"},
        };
        QCOMPARE(rows, expected);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("일보 (2024-01-01~2024-01-31).csv"));
        QVERIFY(g.exportCsv(path));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The file must hold the same bytes as csvText, so line ends may not be translated on
        // writing.
        QCOMPARE(f.readAll(), csv);

        QString error;
        // The folder does not exist and is not created; the export reports false and fills in the
        // error text.
        QVERIFY(!g.exportCsv(dir.filePath(QStringLiteral("없는폴더/a.csv")), &error));
        QVERIFY(!error.isEmpty());
    }

    // A cell that a spreadsheet would run as a formula is written as text (a leading
    // quote); numbers of number (right-aligned) columns stay numbers.
    void csvCellsNeverRunAsFormulas_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("numberColumn");
        // The cell as the parser returns it, after CSV quoting is undone, so only the added
        // leading quote is left to see.
        QTest::addColumn<QString>("written");
        QTest::newRow("formula") << "=HYPERLINK(\"http://x\",\"y\")" << false
                                 << "'=HYPERLINK(\"http://x\",\"y\")";
        QTest::newRow("plus") << "+1+2" << false << "'+1+2";
        QTest::newRow("minus text") << "-2+3" << false << "'-2+3";
        QTest::newRow("at") << "@SUM(A1)" << false << "'@SUM(A1)";
        QTest::newRow("tab") << "\t=1" << false << "'\t=1";
        QTest::newRow("carriage return") << "\r=1" << false << "'\r=1";
        QTest::newRow("formula in a number column") << "=1+1" << true << "'=1+1";
        QTest::newRow("negative number") << "-5" << true << "-5";
        QTest::newRow("negative amount") << "-1,200" << true << "-1,200";
        QTest::newRow("negative number in a text column") << "-5" << false << "'-5";
        // The whole text has to be a number; starting like one is not enough, even in a number
        // column.
        QTest::newRow("minus and more in a number column") << "-5+1" << true << "'-5+1";
        QTest::newRow("plain") << "가나상회" << false << "가나상회";
        QTest::newRow("inner equals") << "a=b" << false << "a=b";
        QTest::newRow("empty") << "" << true << "";
    }
    void csvCellsNeverRunAsFormulas()
    {
        QFETCH(QString, text);
        QFETCH(bool, numberColumn);
        QFETCH(QString, written);
        GridModel g(2, 1, 0);
        g.setHeaders({QStringLiteral("거래처"), QStringLiteral("금액")});
        // Right alignment is what marks a column as numeric for the export.
        g.setColumnAlignment(1, numberColumn ? Qt::AlignRight | Qt::AlignVCenter
                                             : Qt::AlignLeft | Qt::AlignVCenter);
        g.setDataRows({{text, text}});
        const QList<QStringList> rows = parseCsv(g.csvText().mid(3));
        QCOMPARE(rows.value(1).value(1), written);
        // every-column export (ledgers) follows the same rule
        const QList<QStringList> all = parseCsv(CsvOfAllCells(g).mid(3));
        QCOMPARE(all.value(1).value(1), written);
    }
};

// Needs no display, as it starts only a core application. The moc include below is required
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestGridModel)
#include "test_grid_model.moc"
