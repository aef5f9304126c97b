#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>

class QPainter;
class QWidget;

namespace kelvora::kit {

// Colours are written as in the design: 0xAARRGGBB.
inline QColor argb(quint32 value)
{
    return QColor::fromRgba(value);
}

// A soft box shadow, drawn as layers of decreasing opacity around the box.
void paintBoxShadow(QPainter &painter, const QRectF &box, qreal radius, const QColor &color, QPointF offset,
                    qreal blur);

// The keyboard focus ring of the kit's own painted controls.
void paintFocusRing(QPainter &painter, const QRectF &box, qreal radius);

// Height of one line of text in `font`.
int lineHeight(const QFont &font);

// Text elided to at most `maxLines` lines within `width`, as laid out by Qt.
QString elideLines(const QString &text, const QFont &font, int width, int maxLines);

} // namespace kelvora::kit
