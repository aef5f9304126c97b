/*
 * Paints a single AppIcon, filling the whole fixed square, in a colour that the setters can change
 * and that repaints on change.
 */
#include "core/presentation/widgets/icon_view.h"

#include <QPainter>

namespace kelvora {

IconView::IconView(AppIcon icon, int size, const QColor &color, QWidget *parent)
    : QWidget(parent), m_icon(icon), m_color(color)
{
    setFixedSize(size, size);
    // Mouse events pass through to the widget underneath, so an icon inside a button does not take
    // its clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void IconView::setIcon(AppIcon icon)
{
    m_icon = icon;
    update();
}

void IconView::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void IconView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintIcon(painter, QRectF(rect()), m_icon, m_color);
}

} // namespace kelvora
