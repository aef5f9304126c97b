#pragma once

#include <QBasicTimer>
#include <QColor>
#include <QElapsedTimer>
#include <QWidget>

namespace kelvora {

// An indeterminate circular spinner: an arc that grows, shrinks and turns.
class Spinner final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Spinner)
public:
    explicit Spinner(int size, qreal strokeWidth, const QColor &color, QWidget *parent = nullptr);

    void setColor(const QColor &color);
    QColor color() const { return m_color; }
    qreal strokeWidth() const { return m_strokeWidth; }
    QSize sizeHint() const override { return {m_size, m_size}; }

    // Paints one frame of the spinner into `box`, for elements that draw it themselves.
    static void paint(QPainter &painter, const QRectF &box, qreal strokeWidth, const QColor &color, qint64 elapsedMs);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    int m_size;
    qreal m_strokeWidth;
    QColor m_color;
    QBasicTimer m_timer;
    QElapsedTimer m_clock;
};

} // namespace kelvora
