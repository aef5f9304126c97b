#include "core/presentation/widgets/spinner.h"

#include <QPainter>
#include <QTimerEvent>
#include <QtMath>

namespace kelvora {

Spinner::Spinner(int size, qreal strokeWidth, const QColor &color, QWidget *parent)
    : QWidget(parent), m_size(size), m_strokeWidth(strokeWidth), m_color(color)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_clock.start();
}

void Spinner::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void Spinner::paint(QPainter &painter, const QRectF &box, qreal strokeWidth, const QColor &color, qint64 elapsedMs)
{
    // The arc's length swings between a quarter and three quarters of the
    // ring every 1.33 s while the whole ring turns once every 1.57 s. It starts
    // long, so that a spinner reads as one from its first frame.
    const qreal cycle = std::fmod(elapsedMs / 1333.0 + 0.35, 1.0);
    const qreal swing = 0.5 - 0.5 * std::cos(cycle * 2 * M_PI);
    const qreal sweep = 90 + 180 * swing;
    const qreal rotation = std::fmod(elapsedMs * 360.0 / 1568.0 + cycle * 270.0, 360.0);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, strokeWidth);
    pen.setCapStyle(Qt::SquareCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const qreal inset = strokeWidth / 2.0;
    const QRectF arc = box.adjusted(inset, inset, -inset, -inset);
    painter.drawArc(arc, qRound((90 - rotation) * 16), qRound(-sweep * 16));
    painter.restore();
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_strokeWidth, m_color, m_clock.elapsed());
}

void Spinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_timer.start(16, this);
}

void Spinner::hideEvent(QHideEvent *event)
{
    m_timer.stop();
    QWidget::hideEvent(event);
}

void Spinner::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_timer.timerId())
        update();
    else
        QWidget::timerEvent(event);
}

} // namespace kelvora
