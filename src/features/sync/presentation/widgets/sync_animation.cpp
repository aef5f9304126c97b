/*
 * Paints a square spinner that ignores the mouse, in the theme's primary colour: a faint disc, a
 * still cloud built from overlapping shapes, and two arrowed arcs half a turn apart. The angle is
 * read from a clock started in the constructor, so a late or dropped repaint never delays later
 * frames. The repaint timer runs only between show and hide.
 */
#include "features/sync/presentation/widgets/sync_animation.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include "core/theme/app_theme.h"

namespace kelvora {

namespace {
// About 62 repaints a second (1000 / 16).
constexpr int frameMs = 16;
constexpr qreal turnMs = 1600; // one full turn

// An arc of the ring with an arrow head at its end, in a box of side 1 centred on 0.
void paintArrow(QPainter &painter, qreal startDegrees, const QColor &color)
{
    const qreal radius = 0.36;
    const qreal span = 140;
    QPen pen(color, 0.07, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Qt arc angles are in sixteenths of a degree, counter-clockwise from three o'clock, so a 140°
    // span from 30° is passed as 480 and 2240.
    painter.drawArc(QRectF(-radius, -radius, 2 * radius, 2 * radius), int(startDegrees * 16), int(span * 16));

    const qreal end = qDegreesToRadians(startDegrees + span);
    // The sine is negated because y grows downward on screen.
    const QPointF tip(radius * qCos(end), -radius * qSin(end));
    // The head points along the arc's direction at its end.
    const QPointF along(-qSin(end), -qCos(end));
    const QPointF across(qCos(end), -qSin(end));
    QPainterPath head;
    // The apex sits 0.1 beyond the arc's end, and the base is 0.18 wide across it.
    head.moveTo(tip + along * 0.1);
    head.lineTo(tip + across * 0.09);
    head.lineTo(tip - across * 0.09);
    head.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(head);
}
} // namespace

SyncAnimation::SyncAnimation(int size, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("syncAnimation"));
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_clock.start();
}

void SyncAnimation::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = qMin(width(), height());
    painter.translate(width() / 2.0, height() / 2.0);
    // One unit is now the shorter side, centred, which gives paintArrow its box of side 1.
    painter.scale(side, side);

    const QColor primary = AppTheme::light().primary;
    QColor halo = primary;
    halo.setAlphaF(0.08);
    painter.setPen(Qt::NoPen);
    painter.setBrush(halo);
    painter.drawEllipse(QPointF(0, 0), 0.48, 0.48);

    // The cloud in the middle stays still.
    QColor cloud = primary;
    cloud.setAlphaF(0.85);
    QPainterPath shape;
    shape.setFillRule(Qt::WindingFill); // the overlapping parts fill once
    shape.addEllipse(QPointF(-0.08, 0.02), 0.09, 0.08);
    shape.addEllipse(QPointF(0.03, -0.03), 0.11, 0.11);
    shape.addEllipse(QPointF(0.11, 0.03), 0.07, 0.07);
    shape.addRoundedRect(QRectF(-0.17, 0.02, 0.35, 0.08), 0.04, 0.04);
    painter.setBrush(cloud);
    painter.drawPath(shape);

    // This is the share of the current turn, in degrees. After 2000 ms that is 1.25 turns, so 90°.
    // Negating it below turns the arrows clockwise.
    const qreal turn = std::fmod(m_clock.elapsed() / turnMs, 1.0) * 360.0;
    paintArrow(painter, -turn, primary);
    paintArrow(painter, 180 - turn, primary);
}

void SyncAnimation::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The check keeps a second show from starting a second timer.
    if (!m_timerId)
        m_timerId = startTimer(frameMs);
}

void SyncAnimation::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (m_timerId) {
        killTimer(m_timerId);
        m_timerId = 0;
    }
}

void SyncAnimation::timerEvent(QTimerEvent *event)
{
    // Timers other than the repaint one go to the base class.
    if (event->timerId() == m_timerId)
        update();
    else
        QWidget::timerEvent(event);
}

} // namespace kelvora
