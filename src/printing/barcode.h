#pragma once
// Bar codes drawn with QPainter from the symbol the zint library encodes.

#include <QPointF>
#include <QString>

class QPainter;

namespace velmora {

// Draws `data` as Code 128 with its top-left corner at `origin`: each module `module`
// wide and the bars `height` tall, in the painter's units. Returns the drawn width, or a
// negative number (and the library's reason in *error) when the data cannot be encoded.
qreal DrawCode128(QPainter& painter, QPointF origin, qreal module, qreal height, const QString& data,
                  QString* error = nullptr);

} // namespace velmora
