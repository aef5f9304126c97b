/*
 * Shows Bluetooth devices as DeviceCards in a scrolling column with horizontal scrolling turned
 * off. setDevices only adds, skipping ids already shown, so repeated scan updates grow the list
 * without duplicates. A trailing stretch keeps the cards at the top, and contentHeight lets the
 * owner size the area to its content.
 */
#include "features/control_boards_discovery/presentation/widgets/discovery_devices_list.h"

#include <QVBoxLayout>

#include "features/control_boards_discovery/presentation/widgets/device_card.h"

namespace kelvora {

namespace {
constexpr int gap = 8;
} // namespace

DiscoveryDevicesList::DiscoveryDevicesList(QList<CustomBluetoothDevice> devices, OnTap onTap, QWidget *parent)
    : QScrollArea(parent), m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("discoveryDevicesList"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("discoveryDevicesContent"));
    m_column = new QVBoxLayout(content);
    // Room for the cards' shadows.
    m_column->setContentsMargins(4, 4, 4, 4);
    m_column->setSpacing(gap);
    // This stretch must stay the last item; new cards go in front of it.
    m_column->addStretch(1);
    setWidget(content);
    setDevices(devices);
}

void DiscoveryDevicesList::setDevices(const QList<CustomBluetoothDevice> &devices)
{
    for (const CustomBluetoothDevice &device : devices) {
        const bool shown = std::any_of(m_devices.cbegin(), m_devices.cend(),
                                       [&device](const CustomBluetoothDevice &d) { return d.id == device.id; });
        if (shown)
            continue;
        m_devices.append(device);
        auto *card = new DeviceCard(
            device,
            [this, device] {
                if (m_onTap)
                    m_onTap(device);
            },
            widget());
        // With two cards plus the stretch, count() is 3, so the new card goes in at index 2, just
        // before the stretch.
        m_column->insertWidget(m_column->count() - 1, card);
        m_cards.append(card);
    }
    // Lets the owner's layout pick up the new size hint.
    updateGeometry();
}

int DiscoveryDevicesList::contentHeight() const
{
    // The content widget's hinted height, which the owner compares with its own cap.
    return widget()->sizeHint().height();
}

} // namespace kelvora
