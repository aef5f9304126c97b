/*
 * Paints a progress ring as two round-capped arcs, a faint track and a red value arc, with gaps
 * between them. Determinate mode fills to m_value, clamped to 0..1, and can show a percentage.
 * Indeterminate mode draws a half arc whose start turns with m_clock, while m_controller fires
 * every 16 ms to repaint. update changes the parameters but starts or stops the timer only when
 * the kind changes. It restarts the clock at that moment, so turning begins from the top.
 */
#include "core/presentation/widgets/custom_circular_progress_indicator.h"

#include <QPainter>
#include <QTimerEvent>
#include <QtMath>

#include "core/presentation/widgets/kit_painting.h"
#include "core/theme/text_styles.h"

namespace kelvora {

namespace {
constexpr qreal stroke = 20;
// Space in pixels left between the round ends of the track and of the value arc.
constexpr qreal trackGap = 16;
} // namespace

CustomCircularProgressIndicator::CustomCircularProgressIndicator(bool isIndeterminate, double value,
                                                                 std::optional<int> percentage, QWidget *parent)
    : QWidget(parent), m_indeterminate(isIndeterminate), m_value(value), m_percentage(percentage)
{
    setObjectName(QStringLiteral("progressIndicator"));
    setMinimumSize(180, 180);
    m_clock.start();
    // Only an indeterminate ring needs repeated repaints, so a determinate one has no timer
    // running.
    if (m_indeterminate)
        m_controller.start(16, this);
}

void CustomCircularProgressIndicator::update(bool isIndeterminate, double value, std::optional<int> percentage)
{
    if (isIndeterminate != m_indeterminate) {
        if (isIndeterminate) {
            m_clock.restart();
            m_controller.start(16, this);
        } else {
            m_controller.stop();
        }
    }
    m_indeterminate = isIndeterminate;
    m_value = value;
    m_percentage = percentage;
    QWidget::update();
}

QString CustomCircularProgressIndicator::centreText() const
{
    // A determinate ring with no percentage, and any indeterminate ring, show no centre text.
    if (m_indeterminate || !m_percentage)
        return {};
    return QString::number(*m_percentage) + QLatin1Char('%');
}

void CustomCircularProgressIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = qMin(width(), height());
    // The ring is inset by half the stroke so the pen stays inside the square. For example,
    // 180x180 gives a ring at (10,10) of 160x160, with radius 80.
    const QRectF ring(QPointF((width() - side) / 2 + stroke / 2, (height() - side) / 2 + stroke / 2),
                      QSizeF(side - stroke, side - stroke));
    const qreal radius = ring.width() / 2;

    const qreal fraction = m_indeterminate ? 0.5 : qBound(0.0, m_value, 1.0);
    // The start angle moves backwards over each 2000 ms. For example, 500 ms elapsed gives -90, a
    // quarter turn clockwise.
    const qreal start = m_indeterminate ? -360.0 * (m_clock.elapsed() % revolutionMs) / revolutionMs : 0.0;
    // The gap is measured between the round ends of the two arcs.
    const qreal gapDegrees = qRadiansToDegrees((trackGap + stroke) / radius);
    const qreal valueDegrees = 360.0 * fraction;

    QPen pen(kit::argb(0x1ADD052B), stroke);
    pen.setCapStyle(Qt::RoundCap);
    // For example, a fraction of 0.25 gives 360 - 90 - 51.6 = 218.4 degrees of track. A fraction
    // of 0 gives a full 360 with no gaps.
    const qreal trackDegrees = 360.0 - valueDegrees - (fraction > 0 ? 2 * gapDegrees : 0);
    // Near full, the track would be negative. For example, 1.0 gives 360 - 360 - 51.6, so no track
    // is drawn.
    if (trackDegrees > 0) {
        painter.setPen(pen);
        const qreal trackStart = 90 - start - valueDegrees - (fraction > 0 ? gapDegrees : 0);
        // Qt counts angles anticlockwise from three o'clock in sixteenths of a degree. 90 is the
        // top, and a negative span runs clockwise.
        painter.drawArc(ring, qRound(trackStart * 16), qRound(-trackDegrees * 16));
    }
    if (fraction > 0) {
        pen.setColor(kit::argb(0xFFDD052B));
        painter.setPen(pen);
        // The value arc runs clockwise from the top, shifted by start, and the track begins one
        // gap after its end.
        painter.drawArc(ring, qRound((90 - start) * 16), qRound(-valueDegrees * 16));
    }
    const QString text = centreText();
    if (!text.isEmpty()) {
        painter.setFont(TextStyles::headlineHeavy.font());
        painter.setPen(kit::argb(0xFFDD052B));
        painter.drawText(QRectF(rect()), Qt::AlignCenter, text);
    }
}

void CustomCircularProgressIndicator::timerEvent(QTimerEvent *event)
{
    // Only the ring's own timer repaints. Other timers go to the base class.
    if (event->timerId() == m_controller.timerId())
        QWidget::update();
    else
        QWidget::timerEvent(event);
}

void CustomCircularProgressIndicator::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Repaints on show so a reappearing ring draws at the clock's current angle.
    QWidget::update();
}

} // namespace kelvora
