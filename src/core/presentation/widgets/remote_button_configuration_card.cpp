/*
 * Builds one ActionList row for a remote button. The title is the translated button number and the
 * subtitle the channel number, and the caller's tap handler is moved into the row. Both numbers
 * are kept for the accessors.
 */
#include "core/presentation/widgets/remote_button_configuration_card.h"

#include <QVBoxLayout>

#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/action_list.h"

namespace kelvora {

RemoteButtonConfigurationCard::RemoteButtonConfigurationCard(int buttonNumber, int channelNumber,
                                                             std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), m_button(buttonNumber), m_channel(channelNumber)
{
    // The object name carries the button number, so each card can be told apart by name.
    setObjectName(QStringLiteral("remoteButtonCard_%1").arg(buttonNumber));
    ActionListItem item;
    item.objectName = QStringLiteral("remoteButtonTile");
    item.title = kelvora::tr(QStringLiteral("models.remote.button"),
                             {{QStringLiteral("number"), QString::number(buttonNumber)}});
    item.subtitle = kelvora::tr(QStringLiteral("models.remote.channel"),
                                {{QStringLiteral("number"), QString::number(channelNumber)}});
    // The handler is moved in, so the card holds the only copy it was given.
    item.onTap = std::move(onTap);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_list = new ActionList({item}, std::nullopt, false, this);
    column->addWidget(m_list);
}

} // namespace kelvora
