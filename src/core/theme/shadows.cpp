/*
 * Turns a BoxShadow into a drop-shadow effect set on the widget; setGraphicsEffect deletes any
 * effect the widget already had.
 */
#include "core/theme/shadows.h"

#include <QGraphicsDropShadowEffect>
#include <QWidget>

namespace kelvora {

QGraphicsDropShadowEffect *BoxShadow::applyTo(QWidget *widget) const
{
    auto *effect = new QGraphicsDropShadowEffect(widget);
    effect->setColor(QColor::fromRgba(color));
    effect->setOffset(offsetX, offsetY);
    effect->setBlurRadius(blurRadius);
    widget->setGraphicsEffect(effect);
    return effect;
}

} // namespace kelvora
