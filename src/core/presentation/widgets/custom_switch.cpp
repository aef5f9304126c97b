/*
 * Paints an on/off switch over QAbstractButton's checkable state: track and thumb colours follow
 * isChecked, a disabled switch is drawn at lower opacity, and a focus ring appears only when focus
 * arrived for a reason kit::showsFocusRing accepts.
 */
#include "core/presentation/widgets/custom_switch.h"

#include <QFocusEvent>
#include <QPainter>

#include "core/presentation/widgets/kit_painting.h"

namespace kelvora {

CustomSwitch::CustomSwitch(bool value, QWidget *parent)
    : QAbstractButton(parent), m_activeColor(kit::argb(0xFFDD052B)), m_inactiveThumb(kit::argb(0xFF91979D)),
      m_activeTrack(kit::argb(0xFFF7C0CA)), m_inactiveTrack(kit::argb(0xFFF0F2F3))
{
    setCheckable(true);
    setChecked(value);
    setFixedSize(36, 22);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void CustomSwitch::setColors(const QColor &activeColor, const QColor &inactiveThumbColor,
                             const QColor &activeTrackColor, const QColor &inactiveTrackColor)
{
    m_activeColor = activeColor;
    m_inactiveThumb = inactiveThumbColor;
    m_activeTrack = activeTrackColor;
    m_inactiveTrack = inactiveTrackColor;
    // Repaints at once, since the colours are only read while painting.
    update();
}

QColor CustomSwitch::thumbColor() const
{
    return isChecked() ? m_activeColor : m_inactiveThumb;
}

QColor CustomSwitch::trackColor() const
{
    return isChecked() ? m_activeTrack : m_inactiveTrack;
}

void CustomSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.38);
    // Inset by 1 so the 2-wide outline stays inside; at the fixed 36 by 22 the track is 34 by 20
    // with radius 10, fully round ends.
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = track.height() / 2;
    painter.setBrush(trackColor());
    // The outline shows only when off.
    painter.setPen(isChecked() ? QPen(Qt::transparent) : QPen(m_inactiveTrack, 2));
    painter.drawRoundedRect(track, radius, radius);

    // The thumb grows when on, as the toolkit's switch does.
    const qreal thumb = isChecked() ? height() * 0.75 : height() * 0.5;
    // At 22 high the thumb is 16.5 across when on and 11 when off, centred at x 25 or 11, half a
    // height from its end.
    const qreal centreX = isChecked() ? width() - height() / 2.0 : height() / 2.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(thumbColor());
    painter.drawEllipse(QPointF(centreX, height() / 2.0), thumb / 2, thumb / 2);
    if (hasFocus() && m_focusRing)
        kit::paintFocusRing(painter, QRectF(rect()), radius + 1);
}

void CustomSwitch::focusInEvent(QFocusEvent *event)
{
    // Recorded on each focus-in, so a later focus for another reason can show or hide the ring.
    m_focusRing = kit::showsFocusRing(event->reason());
    QAbstractButton::focusInEvent(event);
}

} // namespace kelvora
