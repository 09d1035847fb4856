/*
 * Splits a report's rows into pages and columns and paints them on a paged device. rowsPerColumn
 * derives the capacity from the paper size, paginate deals the rows out and adds up their sums,
 * and render draws what paginate returned, then appends the figures on pages of their own.
 * Geometry is kept in millimetres and turned into device dots only at the moment of drawing.
 * render uses the same band heights as rowsPerColumn, so a band added to one must be allowed for
 * in the other.
 */
#include "printing/band_report.h"

#include "core/text.h"

#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <cmath>

namespace velmora {

int BandReport::rowsPerColumn(bool firstPage) const
{
    // With the default sizes this is 297 - 20 - 10 - 18 = 249 mm, or 41 rows of 6 mm; a title on
    // the first page leaves 243 mm and 40 rows.
    qreal room = page.height() - margins.top() - margins.bottom() - 3 * bandHeight; // header, two footers
    if (firstPage && !title.isEmpty())
        room -= bandHeight;
    // The small addend keeps a quotient that should be whole from being floored to one less. At
    // least one row per column is what lets the loop in paginate advance on any paper size.
    return std::max(1, int(std::floor(room / bandHeight + 1e-9)));
}

QList<BandReport::Page> BandReport::paginate() const
{
    QList<Page> pages;
    int next = 0;
    const int total = int(rows.size());
    // The body runs once even without rows, so an empty list still gets a page with headers and
    // footers. With the default sizes and a title, 100 rows fill 40 + 40 on the first page and 20
    // + 0 on the second.
    do {
        Page p;
        const int perColumn = rowsPerColumn(pages.isEmpty());
        for (int c = 0; c < columns; ++c) {
            Column col;
            col.first = next;
            col.count = std::min(perColumn, total - next);
            for (int r = col.first; r < col.first + col.count; ++r) {
                // A row beyond the end of sums counts as 0, so a list without sums may leave that
                // vector empty.
                const qint64 v = r < int(sums.size()) ? sums[size_t(r)] : 0;
                if (__builtin_add_overflow(col.sum, v, &col.sum))
                    throw NumberRangeError("column sum out of range");
            }
            if (__builtin_add_overflow(p.sum, col.sum, &p.sum))
                throw NumberRangeError("page sum out of range");
            next += col.count;
            p.columns << col;
        }
        pages << p;
    } while (next < total);
    return pages;
}

bool BandReport::render(QPagedPaintDevice& device) const
{
    // The device gets no margins of its own because the drawing below adds the report's margins to
    // its coordinates.
    device.setPageLayout(QPageLayout(QPageSize(page, QPageSize::Millimeter), QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    // Paginating before the painter begins means a sum out of range throws before anything is
    // drawn.
    const QList<Page> pages = paginate();
    QPainter p;
    if (!p.begin(&device))
        return false;
    // Dots per millimetre, used for both axes: at 300 dpi about 11.8, which makes the 0.2 mm pen
    // about 2.4 dots wide.
    const qreal k = device.logicalDpiY() / 25.4;
    QFont font;
    font.setFamilies(fontFamilies);
    font.setPointSizeF(fontPoints);
    p.setFont(font);
    QPen pen(Qt::black);
    pen.setWidthF(0.2 * k);
    p.setPen(pen);

    // Cells are cellHeight high, centred in their band, the text centred vertically.
    auto cell = [&](qreal x0, qreal y, const ReportCell& c, const QString& text) {
        const QRectF r((x0 + c.left) * k, (y + (bandHeight - cellHeight) / 2) * k, (c.right - c.left) * k,
                       cellHeight * k);
        // Wide numbers shrink to fit their cell rather than lose digits.
        const QFont before = p.font();
        const qreal wide = p.fontMetrics().horizontalAdvance(text);
        // A text 20 mm wide in an 18 mm cell drops from 9 to 8.1 points. The size stops at half,
        // so a text more than twice as wide as its cell stays wider than it.
        if (wide > r.width() && r.width() > 0) {
            QFont smaller = before;
            smaller.setPointSizeF(fontPoints * std::max(0.5, r.width() / wide));
            p.setFont(smaller);
        }
        p.drawText(r, int(c.align | Qt::AlignVCenter | Qt::TextSingleLine), text);
        p.setFont(before);
    };
    const qreal left = margins.left();
    const qreal bottom = page.height() - margins.bottom();
    for (int i = 0; i < pages.size(); ++i) {
        if (i > 0)
            device.newPage();
        qreal top = margins.top();
        if (i == 0 && !title.isEmpty()) {
            QFont titleFont = font;
            titleFont.setBold(titleBold);
            p.setFont(titleFont);
            for (const ReportText& t : title)
                cell(left, top, t.cell, t.text);
            p.setFont(font);
            top += bandHeight;
        }
        // Both footers are measured from the bottom of the page, so the sums stand at the same
        // height however few rows a column has.
        const qreal footerY = bottom - bandHeight;
        const qreal columnFooterY = footerY - bandHeight;
        for (int c = 0; c < pages[i].columns.size(); ++c) {
            const Column& col = pages[i].columns[c];
            const qreal x0 = left + c * columnWidth;
            for (const ReportText& t : columnHeader)
                cell(x0, top, t.cell, t.text);
            if (headerRules)
                for (const qreal y : {top - 0.6, top, top + bandHeight, top + bandHeight + 0.6})
                    p.drawLine(QPointF(x0 * k, y * k), QPointF((x0 + columnWidth) * k, y * k));
            qreal y = top + bandHeight;
            for (int r = col.first; r < col.first + col.count; ++r, y += bandHeight) {
                const QStringList& texts = rows[size_t(r)];
                // The shorter of the two lists decides: cells without a text stay blank and texts
                // without a cell are not drawn.
                for (int f = 0; f < detail.size() && f < texts.size(); ++f)
                    cell(x0, y, detail[f], texts[f]);
                if (columnRule)
                    p.drawLine(QPointF((x0 + columnWidth) * k, y * k),
                               QPointF((x0 + columnWidth) * k, (y + bandHeight) * k));
            }
            if (columnSums)
                cell(x0, columnFooterY, columnSum, FormatThousands(col.sum));
        }
        const qreal right = page.width() - margins.right();
        p.drawLine(QPointF(left * k, footerY * k), QPointF(right * k, footerY * k));
        p.drawLine(QPointF(left * k, (footerY + 0.6) * k), QPointF(right * k, (footerY + 0.6) * k));
        cell(left, footerY, pageNumber, QString::number(i + 1));
        if (pageSums)
            cell(left, footerY, pageSum, FormatThousands(pages[i].sum));
    }
    const qreal right = page.width() - margins.right();
    for (int f = 0; f < figures.size(); ++f) {
        // A new page can be started for each figure without a check, since paginate has returned
        // at least one page before it.
        device.newPage();
        const QImage& img = figures[f];
        const qreal roomW = right - left, roomH = bottom - bandHeight - margins.top();
        if (img.width() > 0 && img.height() > 0) {
            // The smaller ratio keeps the proportions and fits both directions. In a room of 190
            // by 261 mm an image of 1900 by 1000 pixels is scaled by 0.1 to 190 by 100 mm.
            const qreal scale = std::min(roomW / img.width(), roomH / img.height());
            p.drawImage(
                QRectF(left * k, margins.top() * k, img.width() * scale * k, img.height() * scale * k), img);
        }
        const qreal footerY = bottom - bandHeight;
        p.drawLine(QPointF(left * k, footerY * k), QPointF(right * k, footerY * k));
        p.drawLine(QPointF(left * k, (footerY + 0.6) * k), QPointF(right * k, (footerY + 0.6) * k));
        // Figure pages continue the count: after two pages of rows the first figure is page 3.
        cell(left, footerY, pageNumber, QString::number(pages.size() + f + 1));
    }
    return p.end();
}

} // namespace velmora
