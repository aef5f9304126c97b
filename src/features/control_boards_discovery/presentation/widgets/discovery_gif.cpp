/*
 * Animates the scanning picture by repainting every 33 ms while it is shown. showEvent starts a
 * QBasicTimer and hideEvent stops it, and each tick only calls update(). Each paint takes its
 * frame from an elapsed clock started at construction, so the motion follows real time even when
 * ticks are late.
 */
#include "features/control_boards_discovery/presentation/widgets/discovery_gif.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimerEvent>

#include "core/theme/app_theme.h"

namespace kelvora {

namespace {
constexpr int waves = 3;
constexpr int frameMs = 33;
} // namespace

DiscoveryGif::DiscoveryGif(int size, QWidget *parent) : QWidget(parent), m_size(size)
{
    setObjectName(QStringLiteral("discoveryGif"));
    setFixedSize(size, size);
    m_clock.start();
}

void DiscoveryGif::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_timer.start(frameMs, this);
}

void DiscoveryGif::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_timer.stop();
}

void DiscoveryGif::timerEvent(QTimerEvent *event)
{
    // Other timers go to the base class.
    if (event->timerId() == m_timer.timerId())
        update();
    else
        QWidget::timerEvent(event);
}

void DiscoveryGif::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = AppTheme::light().primary;
    const QPointF centre = QRectF(rect()).center();
    // For a size of 160, outer is 78 and inner is 25.6, so the 2 px pen stays inside the widget.
    const qreal outer = m_size / 2.0 - 2;
    const qreal inner = m_size * 0.16;

    // Waves from the mark's edge to the picture's, each a third of a period apart.
    const qreal phase = qreal(m_clock.elapsed() % periodMs) / periodMs;
    for (int i = 0; i < waves; ++i) {
        const qreal t = std::fmod(phase + qreal(i) / waves, 1.0);
        QColor wave = primary;
        // A wave fades as it grows: at t = 0.25 its alpha is about 0.34, and near t = 1 it is
        // almost invisible.
        wave.setAlphaF(0.45 * (1.0 - t));
        painter.setPen(QPen(wave, 2));
        painter.setBrush(Qt::NoBrush);
        const qreal radius = inner + (outer - inner) * t;
        painter.drawEllipse(centre, radius, radius);
    }

    // The mark: a filled disc with the radio symbol in white.
    painter.setPen(Qt::NoPen);
    painter.setBrush(primary);
    painter.drawEllipse(centre, inner, inner);
    // The symbol's height and width scale with the inner disc, so the mark keeps its shape at any
    // size.
    const qreal h = inner * 0.55;
    const qreal w = h * 0.5;
    QPainterPath rune;
    rune.moveTo(centre.x() - w, centre.y() - h / 2);
    rune.lineTo(centre.x() + w, centre.y() + h / 2);
    rune.lineTo(centre.x(), centre.y() + h);
    rune.lineTo(centre.x(), centre.y() - h);
    rune.lineTo(centre.x() + w, centre.y() - h / 2);
    rune.lineTo(centre.x() - w, centre.y() + h / 2);
    painter.setPen(QPen(Qt::white, qMax<qreal>(2, inner * 0.1), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(rune);
}

} // namespace kelvora
