#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>

#include "core/theme/shadows.h"

class QPainter;
class QWidget;

namespace kelvora::kit {

// Colours are written as in the design: 0xAARRGGBB.
inline QColor argb(quint32 value)
{
    return QColor::fromRgba(value);
}

// The colour as style sheets write it.
QString css(const QColor &color);

// Sets the text colour of a label; the application's style sheet would
// override a palette.
void setTextColor(QWidget *widget, const QColor &color);

// A soft box shadow, drawn as layers of decreasing opacity around the box.
void paintBoxShadow(QPainter &painter, const QRectF &box, qreal radius, const QColor &color, QPointF offset,
                    qreal blur);

inline void paintBoxShadow(QPainter &painter, const QRectF &box, qreal radius, const BoxShadow &shadow)
{
    paintBoxShadow(painter, box, radius, QColor::fromRgba(shadow.color), QPointF(shadow.offsetX, shadow.offsetY),
                   shadow.blurRadius);
}

// Whether focus that arrived this way shows the focus ring: only keyboard
// focus does, a click does not.
bool showsFocusRing(Qt::FocusReason reason);

// The keyboard focus ring of the kit's own painted controls.
void paintFocusRing(QPainter &painter, const QRectF &box, qreal radius);

// Height of one line of text in `font`.
int lineHeight(const QFont &font);

// Text elided to at most `maxLines` lines within `width`, as laid out by Qt;
// a word too long for a line is broken where it meets the edge.
QString elideLines(const QString &text, const QFont &font, int width, int maxLines);

} // namespace kelvora::kit
