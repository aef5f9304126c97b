#pragma once

#include <QPointF>
#include <QRgb>

class QGraphicsDropShadowEffect;
class QWidget;

namespace kelvora {

struct BoxShadow {
    QRgb color; // #AARRGGBB
    qreal offsetX;
    qreal offsetY;
    qreal blurRadius;

    // Gives the widget this shadow; the widget owns the effect.
    QGraphicsDropShadowEffect *applyTo(QWidget *widget) const;
};

struct Shadows final {
    static constexpr BoxShadow elevation1{0xFFC2C9D1, 0, 2, 4};
    static constexpr BoxShadow elevation2{0xFFC2C9D1, 0, 2, 16};
};

} // namespace kelvora
