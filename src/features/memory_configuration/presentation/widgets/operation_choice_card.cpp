/*
 * Wraps one action as an ActionList of a single row: the given icon in black, a bold title, and
 * the tap action. The constructor keeps that row's tile so callers can reach it.
 */
#include "features/memory_configuration/presentation/widgets/operation_choice_card.h"

#include <QVBoxLayout>

#include "core/presentation/widgets/action_list.h"
#include "core/theme/text_styles.h"

namespace kelvora {

OperationChoiceCard::OperationChoiceCard(const QString &title, AppIcon icon, std::function<void()> onTap,
                                         QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("operationChoiceCard"));
    ActionListItem item;
    item.icon = icon;
    item.iconColor = Qt::black;
    item.title = title;
    item.titleStyle = TextStyles::bodyHeavy.font();
    item.onTap = std::move(onTap);
    auto *list = new ActionList({item}, std::nullopt, false, this);
    // The list holds exactly the one item given, so its first tile is this card's row.
    m_tile = list->tiles().constFirst();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list);
}

} // namespace kelvora
