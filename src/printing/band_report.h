#pragma once
// A small banded report for A4 lists: a title once, then the rows running down column
// after column and page after page, each column with a header and the sum of its rows,
// each page with a footer carrying its number and the sum of its rows. Positions are
// millimetres: band contents from the left edge of their column (headers, rows, column
// sums) or of the printable page (title, page footer).

#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <vector>

class QPagedPaintDevice;
class QPainter;

namespace velmora {

struct ReportCell
{
    qreal left = 0, right = 0;
    Qt::Alignment align = Qt::AlignLeft;
};

struct ReportText
{
    QString text;
    ReportCell cell;
};

class BandReport
{
public:
    // A list across the A4 page in one column, without column rules or sums: the partner
    // ledger and the receivables by age.
    static BandReport PlainList()
    {
        BandReport r;
        r.columns = 1;
        r.columnWidth = 190;
        r.fontPoints = 8.5;
        r.columnRule = false;
        r.columnSums = false;
        r.pageSums = false;
        return r;
    }

    QSizeF page{210, 297};
    QMarginsF margins{10, 20, 10, 10}; // left, top, right, bottom
    int columns = 2;
    qreal columnWidth = 95;
    qreal bandHeight = 6;
    qreal cellHeight = 5;
    QStringList fontFamilies{QStringLiteral("Gulim"), QStringLiteral("굴림"),
                             QStringLiteral("NanumBarunGothic"), QStringLiteral("NanumGothic")};
    qreal fontPoints = 9;

    QList<ReportText> title; // once, at the top of the first page
    bool titleBold = false;
    QList<ReportText> columnHeader; // at the top of every column
    bool headerRules = false;       // double lines above and below the column header
    QList<ReportCell> detail;       // one cell per field of a row
    bool columnRule = true;         // a vertical line at each column's right edge beside every row
    ReportCell columnSum;           // column footer
    bool columnSums = true;
    ReportCell pageNumber, pageSum; // page footer, under a double line
    bool pageSums = true;

    // Pictures (charts) printed after the rows, one per page, as wide as the page allows.
    QList<QImage> figures;

    // The rows' texts (one per detail cell) and the value each adds to the sums.
    std::vector<QStringList> rows;
    std::vector<qint64> sums;

    struct Column
    {
        int first = 0, count = 0;
        qint64 sum = 0;
    };
    struct Page
    {
        QList<Column> columns;
        qint64 sum = 0;
    };
    // How many rows a column holds on the first page and on the others.
    int rowsPerColumn(bool firstPage) const;
    // Rows per page and column with their sums; at least one page. Throws
    // NumberRangeError when a sum leaves the 64-bit range.
    QList<Page> paginate() const;
    // Lays the pages out on the device (a QPrinter or a QPdfWriter); false when painting
    // cannot begin.
    bool render(QPagedPaintDevice& device) const;
};

} // namespace velmora
