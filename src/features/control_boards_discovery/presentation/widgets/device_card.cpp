/*
 * Builds a one-row ActionList for a found Bluetooth device: the device name as title, the model
 * name as subtitle, an Add icon at the end and the given tap callback. The card's object name is
 * "deviceCard_" plus the device id, and m_tile keeps the list's tile.
 */
#include "features/control_boards_discovery/presentation/widgets/device_card.h"

#include <QVBoxLayout>

#include "core/presentation/widgets/action_list.h"
#include "core/presentation/widgets/icon_view.h"
#include "core/theme/app_theme.h"

namespace kelvora {

DeviceCard::DeviceCard(const CustomBluetoothDevice &device, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("deviceCard_") + device.id);
    ActionListItem item;
    item.objectName = QStringLiteral("deviceTile");
    item.title = device.name;
    item.subtitle = modelName(device);
    item.trailing = [](QWidget *parent) -> QWidget * {
        return new IconView(AppIcon::Add, 20, AppTheme::light().primary, parent);
    };
    item.onTap = std::move(onTap);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto *list = new ActionList({item}, std::nullopt, false, this);
    column->addWidget(list);
    // value(0) yields null if the list produced no tile.
    m_tile = list->tiles().value(0);
}

QString DeviceCard::modelName(const CustomBluetoothDevice &device)
{
    // A device without a board model shows "-" in place of a model name.
    return device.boardModel ? device.boardModel->name : QStringLiteral("-");
}

} // namespace kelvora
