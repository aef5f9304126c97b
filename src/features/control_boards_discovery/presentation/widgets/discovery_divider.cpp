/*
 * Paints a one-pixel-high rule across its full width in a fixed colour; the expanding horizontal
 * policy makes the layout stretch it to the column's width.
 */
#include "features/control_boards_discovery/presentation/widgets/discovery_divider.h"

#include <QPainter>

#include "core/presentation/widgets/kit_painting.h"

namespace kelvora {

DiscoveryDivider::DiscoveryDivider(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("discoveryDivider"));
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DiscoveryDivider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), kit::argb(0xFFE3E5E8));
}

} // namespace kelvora
