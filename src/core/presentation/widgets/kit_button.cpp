/*
 * Provides the painting and input handling that the kit's buttons share. Subclasses choose the
 * fill, radius, overlay colour and shadow, then place labels and spinner boxes made by the helpers
 * in their own layouts. The surface is the contents rect, so the shadow margins surround it. That
 * rect is also the only area that takes clicks. While presses are ignored, clicks, Space, Return
 * and Enter all do nothing, and no tint is painted.
 */
#include "core/presentation/widgets/kit_button.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>

#include "core/presentation/widgets/kit_painting.h"
#include "core/presentation/widgets/spinner.h"

namespace kelvora {

KitButton::KitButton(QWidget *parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

void KitButton::setIgnoresPresses(bool ignore)
{
    m_ignorePresses = ignore;
    // Releases a button already held down, so it does not stay pressed while presses are ignored.
    if (ignore)
        setDown(false);
}

void KitButton::setSurface(const QColor &fill, qreal radius)
{
    m_fill = fill;
    m_radius = radius;
    update();
}

void KitButton::setShadow(const QColor &color, qreal blur, QPointF offset, QMargins room)
{
    m_shadowColor = color;
    m_shadowBlur = blur;
    m_shadowOffset = offset;
    // The shadow room becomes the contents margins, which is how surfaceRect leaves it out.
    setContentsMargins(room);
}

QRectF KitButton::surfaceRect() const
{
    return QRectF(contentsRect());
}

QLabel *KitButton::makeLabel(const QString &text, const QFont &font, const QColor &color)
{
    auto *label = new QLabel(text, this);
    label->setFont(font);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    setLabelColor(label, color);
    return label;
}

QWidget *KitButton::makeSpinnerBox(int size, qreal strokeWidth, const QColor &color, QMargins space)
{
    auto *box = new QWidget(this);
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(space);
    auto *spinner = new Spinner(size, strokeWidth, color, box);
    spinner->setObjectName(QStringLiteral("spinner"));
    layout->addWidget(spinner);
    // Hidden until the subclass shows it while loading.
    box->hide();
    return box;
}

void KitButton::setLabelColor(QLabel *label, const QColor &color)
{
    kit::setTextColor(label, color);
}

void KitButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = surfaceRect();
    // Paint order: the shadow first, then the fill, then the tint over the fill, then the focus
    // ring on top.
    if (m_shadowColor.isValid() && m_shadowBlur > 0)
        kit::paintBoxShadow(painter, box, m_radius, m_shadowColor, m_shadowOffset, m_shadowBlur);
    painter.setPen(Qt::NoPen);
    if (m_fill.isValid()) {
        painter.setBrush(m_fill);
        painter.drawRoundedRect(box, m_radius, m_radius);
    }
    if (isEnabled() && !m_ignorePresses && (isDown() || m_hovered)) {
        QColor tint = m_overlay;
        // Alpha 0.10 while pressed and 0.08 while hovered, laid over the fill in the overlay
        // colour, which defaults to black.
        tint.setAlphaF(isDown() ? 0.10 : 0.08);
        painter.setBrush(tint);
        painter.drawRoundedRect(box, m_radius, m_radius);
    }
    if (hasFocus() && m_focusRing)
        kit::paintFocusRing(painter, box, m_radius);
}

void KitButton::keyPressEvent(QKeyEvent *event)
{
    if (m_ignorePresses &&
        (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // The key is accepted so that it stops here instead of reaching a parent.
        event->accept();
        return;
    }
    // Return and Enter click the button here; Space is left to QAbstractButton's own handling.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

bool KitButton::hitButton(const QPoint &pos) const
{
    // Presses in the shadow room fall outside the surface and do not hit the button.
    return !m_ignorePresses && surfaceRect().contains(pos);
}

void KitButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void KitButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void KitButton::focusInEvent(QFocusEvent *event)
{
    // Whether the ring shows depends on how focus arrived, as judged by kit::showsFocusRing;
    // paintEvent draws it only while the button has focus.
    m_focusRing = kit::showsFocusRing(event->reason());
    QAbstractButton::focusInEvent(event);
}

} // namespace kelvora
