#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QMargins>

class QLabel;

namespace kelvora {

// Base of the kit's buttons: a painted surface with rounded corners, a press
// and hover tint, a focus ring, and activation by Space, Enter and Return.
// The content is laid out by the subclass with child widgets.
class KitButton : public QAbstractButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KitButton)
public:
    explicit KitButton(QWidget *parent = nullptr);

    // While set the button keeps its look but ignores presses.
    void setIgnoresPresses(bool ignore);
    bool ignoresPresses() const { return m_ignorePresses; }

protected:
    void setSurface(const QColor &fill, qreal radius);
    void setOverlayColor(const QColor &color) { m_overlay = color; }
    // A shadow under the surface; the widget keeps `room` free around the
    // surface for it, so the surface itself lines up with its neighbours
    // where the room is zero.
    void setShadow(const QColor &color, qreal blur, QPointF offset, QMargins room);
    QRectF surfaceRect() const;

    // A label that lets presses through to the button.
    QLabel *makeLabel(const QString &text, const QFont &font, const QColor &color);
    static void setLabelColor(QLabel *label, const QColor &color);
    // A hidden spinner in its own space, shown in place of the icon while loading.
    QWidget *makeSpinnerBox(int size, qreal strokeWidth, const QColor &color, QMargins space);

    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QColor m_fill;
    QColor m_overlay = QColor(0, 0, 0);
    qreal m_radius = 0;
    QColor m_shadowColor;
    qreal m_shadowBlur = 0;
    QPointF m_shadowOffset;
    bool m_hovered = false;
    bool m_ignorePresses = false;
    bool m_focusRing = false;
};

} // namespace kelvora
