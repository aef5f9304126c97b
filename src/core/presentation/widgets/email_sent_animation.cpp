/*
 * Draws a 250 by 250 "email sent" animation driven by one QVariantAnimation, which runs 0 to 1
 * over durationMs the first time the widget is shown. Each frame the animation's value is stored
 * in m_progress and a repaint is asked for. paintEvent turns that one progress into three
 * overlapping phases: the halo, the envelope's rise and the badge with its check. When the
 * animation ends, the progress stays at 1, so the finished picture remains.
 */
#include "core/presentation/widgets/email_sent_animation.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include "core/presentation/widgets/kit_painting.h"

namespace kelvora {

namespace {
// Where a phase of the animation stands, 0 to 1, given the whole's progress.
qreal phase(qreal progress, qreal from, qreal to)
{
    // Maps the window [from, to] onto 0..1 and clamps it: for progress 0.3 in 0.15..0.65 this
    // gives 0.15 / 0.5 = 0.3; it gives 0 before the window and 1 after it.
    return qBound(0.0, (progress - from) / (to - from), 1.0);
}
} // namespace

EmailSentAnimation::EmailSentAnimation(QWidget *parent) : QWidget(parent), m_animation(new QVariantAnimation(this))
{
    // The fixed size is the 250 by 250 hint, so the fixed offsets drawn around the centre stay
    // inside the widget.
    setFixedSize(sizeHint());
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(durationMs);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_progress = value.toReal();
        update();
    });
}

void EmailSentAnimation::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show plays; later shows keep whatever frame m_progress holds.
    if (m_played)
        return;
    m_played = true;
    m_animation->start();
}

void EmailSentAnimation::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor red = kit::argb(0xFFDD052B);
    const QColor soft = kit::argb(0xFFFDE6EA);

    // The halo grows first, the envelope rises into it, the badge ticks last.
    const qreal halo = QEasingCurve(QEasingCurve::OutBack).valueForProgress(phase(m_progress, 0.0, 0.4));
    // Over 1200 ms the halo grows during 0 to 480 ms, the envelope rises during 180 to 780 ms, and
    // the badge appears during 720 to 1200 ms. OutBack overshoots past 1, so the halo briefly
    // grows wider than 110 before it settles.
    const qreal rise = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(phase(m_progress, 0.15, 0.65));
    const qreal tick = phase(m_progress, 0.6, 1.0);

    const QPointF centre(width() / 2.0, height() / 2.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(soft);
    painter.drawEllipse(centre, 110 * halo, 110 * halo);

    painter.save();
    painter.setOpacity(rise);
    // The envelope starts 30 px low and transparent, and it reaches its place as rise reaches 1.
    painter.translate(0, 30 * (1 - rise));
    const QRectF envelope(centre.x() - 70, centre.y() - 45, 140, 95);
    painter.setBrush(Qt::white);
    painter.setPen(QPen(red, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawRoundedRect(envelope, 10, 10);
    QPainterPath flap;
    flap.moveTo(envelope.topLeft() + QPointF(8, 8));
    flap.lineTo(envelope.center().x(), envelope.center().y() + 6);
    flap.lineTo(envelope.topRight() + QPointF(-8, 8));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(flap);
    painter.restore();

    if (tick <= 0)
        return;
    const QPointF badge(centre.x() + 62, centre.y() + 40);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kit::argb(0xFF2D912C));
    // The badge reaches its full radius halfway through the tick phase, at tick 0.5.
    painter.drawEllipse(badge, 24 * qMin(1.0, tick * 2), 24 * qMin(1.0, tick * 2));
    // The check starts once tick passes 0.4, which is progress 0.76 or about 912 ms.
    const qreal stroke = phase(tick, 0.4, 1.0);
    if (stroke <= 0)
        return;
    QPainterPath check;
    check.moveTo(badge + QPointF(-11, 0));
    check.lineTo(badge + QPointF(-3, 8));
    check.lineTo(badge + QPointF(12, -8));
    QPainterPath drawn;
    const qreal length = check.length() * stroke;
    // Samples the check once per unit of length up to the stroked fraction, so the mark looks
    // drawn by a pen.
    for (qreal at = 0; at <= length; at += 1)
        drawn.lineTo(check.pointAtPercent(check.percentAtLength(at)));
    // Moves the path's first element, which would otherwise sit at the origin, onto the check's
    // start point.
    drawn.setElementPositionAt(0, check.elementAt(0).x, check.elementAt(0).y);
    painter.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(drawn);
}

} // namespace kelvora
