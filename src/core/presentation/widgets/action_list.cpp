/*
 * Stacks one tile per item with 1-pixel dividers between them and paints a rounded border around
 * the whole list. Only the first tile gets top corners of 16 and only the last gets bottom
 * corners, so the tiles together fill the border's rounded shape; a single item gets all four.
 */
#include "core/presentation/widgets/action_list.h"

#include <QPainter>
#include <QVBoxLayout>

#include "core/presentation/widgets/kit_painting.h"

namespace kelvora {

ActionList::ActionList(const QList<ActionListItem> &items, std::optional<QColor> dividerColor, bool dotted,
                       QWidget *parent)
    : QWidget(parent), m_dividerColor(dividerColor.value_or(kit::argb(0xFFE0E4E8))), m_dotted(dotted)
{
    setObjectName(QStringLiteral("actionList"));
    auto *column = new QVBoxLayout(this);
    // The border is 1 wide; a dashed border keeps 2 more between it and the rows.
    const int inset = dotted ? 3 : 1;
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(0);
    for (int i = 0; i < items.size(); ++i) {
        if (i > 0) {
            auto *divider = new QWidget(this);
            divider->setObjectName(QStringLiteral("divider"));
            divider->setFixedHeight(1);
            divider->setAttribute(Qt::WA_StyledBackground);
            divider->setStyleSheet(QStringLiteral("background: %1;").arg(kit::css(m_dividerColor)));
            column->addWidget(divider);
            ++m_dividers;
        }
        // With three items the first tile is rounded at the top, the middle one is square, the
        // last is rounded at the bottom, and two dividers lie between them.
        const qreal top = i == 0 ? 16 : 0;
        const qreal bottom = i == items.size() - 1 ? 16 : 0;
        auto *tile = new ActionListTile(items[i], TileCorners{top, top, bottom, bottom}, this);
        column->addWidget(tile);
        m_tiles.append(tile);
    }
}

void ActionList::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the 1-wide line on pixels inside the widget, so it is not
    // clipped at the edges.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_dotted) {
        // A dotted border uses its own fixed colour with dashes 8 on, 8 off; the divider colour is
        // used only for a solid border and for the dividers.
        QPen pen(kit::argb(0xFFE0E4E8), 1);
        pen.setDashPattern({8, 8});
        painter.setPen(pen);
    } else {
        painter.setPen(QPen(m_dividerColor, 1));
    }
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(frame, 16, 16);
}

} // namespace kelvora
