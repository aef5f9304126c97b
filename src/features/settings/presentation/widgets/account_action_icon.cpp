/*
 * Draws the settings account glyphs as filled shapes on a 24-unit grid. Each line is widened into
 * an outline with round caps and joins, merged with the solid parts into a single path, and
 * painted in the widget's colour with no pen. The widget passes mouse events through, so the row
 * under it still takes the tap.
 */
#include "features/settings/presentation/widgets/account_action_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

namespace kelvora {

namespace {

// Turns a line into the area a pen of this width would cover, so it can be filled with the brush.
QPainterPath stroked(const QPainterPath &path, qreal width)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(path);
}

// A padlock inside an arrow that turns back to its start.
QPainterPath lockReset()
{
    QPainterPath arc;
    arc.moveTo(5.2, 16.5);
    // The arc sweeps 290 degrees, leaving a 70-degree gap where the arrowhead sits.
    arc.arcTo(QRectF(3, 3, 18, 18), 215, -290);
    QPainterPath p = stroked(arc, 1.9);
    QPainterPath head;
    head.moveTo(2.2, 13.2);
    head.lineTo(5.2, 17.6);
    head.lineTo(8.6, 13.6);
    head.closeSubpath();
    p.addPath(head);
    p.addRoundedRect(QRectF(8.8, 11.2, 6.4, 5), 1, 1);
    QPainterPath shackle;
    shackle.moveTo(10.2, 11.4);
    shackle.lineTo(10.2, 9.8);
    shackle.arcTo(QRectF(10.2, 8, 3.6, 3.6), 180, -180);
    shackle.lineTo(13.8, 11.4);
    p.addPath(stroked(shackle, 1.3));
    // Merges overlapping pieces into one outline, so overlaps are not left as holes when the shape
    // is filled.
    return p.simplified();
}

// An open door and an arrow leaving through it.
QPainterPath logout()
{
    QPainterPath door;
    door.moveTo(11, 4);
    door.lineTo(5.5, 4);
    door.quadTo(4, 4, 4, 5.5);
    door.lineTo(4, 18.5);
    door.quadTo(4, 20, 5.5, 20);
    door.lineTo(11, 20);
    QPainterPath p = stroked(door, 2);
    QPainterPath arrow;
    arrow.moveTo(9.5, 12);
    arrow.lineTo(20, 12);
    arrow.moveTo(16, 8);
    arrow.lineTo(20, 12);
    arrow.lineTo(16, 16);
    p.addPath(stroked(arrow, 2));
    return p.simplified();
}

} // namespace

AccountActionIcon::AccountActionIcon(Glyph glyph, const QColor &color, QWidget *parent)
    : QWidget(parent), m_glyph(glyph), m_color(color)
{
    setFixedSize(24, 24);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AccountActionIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Scales the 24-unit paths to the widget's size, which is fixed at 24 by 24, so the scale is
    // 1.
    painter.scale(width() / 24.0, height() / 24.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    painter.drawPath(m_glyph == Glyph::lockReset ? lockReset() : logout());
}

} // namespace kelvora
