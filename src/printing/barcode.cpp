/*
 * Encodes a text with zint and paints the resulting rectangles itself, so the bars stay vector
 * shapes on whatever the painter draws to. The symbol is scaled separately across and down, which
 * lets the caller fix module width and bar height independently.
 */
#include "printing/barcode.h"

#include <QPainter>
#include <memory>
#include <zint.h>

namespace velmora {

qreal DrawCode128(QPainter& painter, QPointF origin, qreal module, qreal height, const QString& data,
                  QString* error)
{
    // The deleter frees the symbol on each return path, including the failed ones.
    const std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> symbol(ZBarcode_Create(), ZBarcode_Delete);
    if (!symbol) {
        if (error)
            *error = QStringLiteral("out of memory");
        return -1;
    }
    symbol->symbology = BARCODE_CODE128;
    symbol->show_hrt = 0; // the caller writes the text in its own font
    symbol->whitespace_width = 0;
    symbol->border_width = 0;
    const QByteArray bytes = data.toUtf8();
    // Results below ZINT_ERROR are warnings, and the symbol is still drawn.
    if (ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(bytes.constData()),
                        int(bytes.size())) >= ZINT_ERROR ||
        ZBarcode_Buffer_Vector(symbol.get(), 0) >= ZINT_ERROR || !symbol->vector || symbol->width <= 0) {
        if (error)
            *error = QString::fromUtf8(symbol->errtxt);
        return -1;
    }
    // The vector's units: its width spans the symbol's modules.
    const qreal unit = qreal(symbol->vector->width) / symbol->width;
    // Painter units per vector unit: if 100 modules span 200 vector units, a module of 0.3 gives a
    // factor of 0.15.
    const qreal sx = module / unit;
    qreal barsHeight = 0;
    for (const zint_vector_rect* r = symbol->vector->rectangles; r; r = r->next)
        barsHeight = std::max(barsHeight, qreal(r->y + r->height));
    // The lowest edge of the rectangles is scaled to land exactly at the requested height.
    const qreal sy = barsHeight > 0 ? height / barsHeight : 1;
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (const zint_vector_rect* r = symbol->vector->rectangles; r; r = r->next)
        painter.drawRect(
            QRectF(origin.x() + r->x * sx, origin.y() + r->y * sy, r->width * sx, r->height * sy));
    painter.restore();
    return symbol->width * module;
}

} // namespace velmora
