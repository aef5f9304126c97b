/*
 * Wraps a single ActionList row that tells whether the board reports a firmware. When available,
 * the icon and title are blue, the firmware name is the subtitle, the tap callback is attached,
 * and the list gets a light blue background. Otherwise the icon and title are grey, there is no
 * subtitle or callback, the trailing factory returns nullptr, and the list is built with its flag
 * set to true.
 */
#include "features/firmware/presentation/widgets/lumivane_firmware_status_card.h"

#include <QVBoxLayout>

#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/action_list.h"
#include "core/presentation/widgets/kit_painting.h"

namespace kelvora {

namespace {
const QString availableKey =
    QStringLiteral("features.firmware.presentation.widgets.lumivane_firmware_status_card.title.available");
const QString notAvailableKey =
    QStringLiteral("features.firmware.presentation.widgets.lumivane_firmware_status_card.title.not_available");
constexpr quint32 blue = 0xFF1D6FD8;
constexpr quint32 lightBlue = 0xFFB9D4F5;
constexpr quint32 grey = 0xFF91979D;
} // namespace

LumivaneFirmwareStatusCard::LumivaneFirmwareStatusCard(bool available, const QString &firmwareName,
                                                       std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), m_available(available)
{
    setObjectName(QStringLiteral("firmwareStatusCard"));
    ActionListItem item;
    item.objectName = QStringLiteral("firmwareStatusTile");
    item.icon = AppIcon::InfoCircle;
    const QColor color = kit::argb(available ? blue : grey);
    item.iconColor = color;
    item.titleColor = color;
    if (available) {
        item.title = kelvora::tr(availableKey);
        item.subtitle = firmwareName;
        // onTap is moved in only in this branch; in the other it is dropped with the parameter.
        item.onTap = std::move(onTap);
    } else {
        item.title = kelvora::tr(notAvailableKey);
        item.trailing = [](QWidget *) -> QWidget * { return nullptr; };
    }
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_list = available ? new ActionList({item}, kit::argb(lightBlue), false, this)
                       : new ActionList({item}, std::nullopt, true, this);
    column->addWidget(m_list);
}

} // namespace kelvora
