/*
 * Shows one gateway as a single-row ActionList and rebuilds the row whenever the busy state
 * changes. The gateway id is the title and the board model's external code is the subtitle. When
 * the card is busy, a spinner replaces the Add icon and the row gets no tap callback, so a card
 * being probed cannot be tapped again.
 */
#include "features/control_boards_discovery/presentation/widgets/gateway_card.h"

#include <QVBoxLayout>

#include "core/presentation/widgets/action_list.h"
#include "core/presentation/widgets/icon_view.h"
#include "core/presentation/widgets/spinner.h"
#include "core/theme/app_theme.h"

namespace kelvora {

GatewayCard::GatewayCard(const GatewaySimple &gateway, std::function<void()> onTap, bool busy, QWidget *parent)
    : QWidget(parent), m_gateway(gateway), m_onTap(std::move(onTap)), m_busy(busy)
{
    setObjectName(QStringLiteral("gatewayCard_") + gateway.id);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    build();
}

void GatewayCard::setBusy(bool busy)
{
    // Skips the rebuild when the state does not change.
    if (busy == m_busy)
        return;
    m_busy = busy;
    build();
}

void GatewayCard::build()
{
    ActionListItem item;
    item.objectName = QStringLiteral("gatewayTile");
    item.title = m_gateway.id;
    item.subtitle = m_gateway.controlBoardModel.externalCode;
    // The busy value is captured when the row is built, so each rebuild fixes which widget goes at
    // the end of the row.
    item.trailing = [busy = m_busy](QWidget *parent) -> QWidget * {
        if (busy) {
            auto *spinner = new Spinner(16, 2, AppTheme::light().primary, parent);
            spinner->setObjectName(QStringLiteral("gatewaySpinner"));
            spinner->setFixedSize(16, 16);
            return spinner;
        }
        return new IconView(AppIcon::Add, 20, AppTheme::light().primary, parent);
    };
    if (!m_busy)
        item.onTap = m_onTap;
    // The old row goes later: the tap that led here may still be delivered to it.
    if (m_list) {
        // Hidden now, so only the new row shows until the old one is deleted.
        m_list->hide();
        m_list->deleteLater();
    }
    auto *list = new ActionList({item}, std::nullopt, false, this);
    layout()->addWidget(list);
    m_list = list;
    m_tile = list->tiles().value(0);
}

} // namespace kelvora
