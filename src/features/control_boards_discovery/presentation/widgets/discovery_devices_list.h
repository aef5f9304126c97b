#pragma once

#include <functional>

#include <QList>
#include <QScrollArea>

#include "models/bluetooth/custom_bluetooth_device.h"

class QVBoxLayout;

namespace kelvora {

class DeviceCard;

// The boards of a scan as cards a small gap apart, scrolling inside the
// height it is given.
class DiscoveryDevicesList final : public QScrollArea {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DiscoveryDevicesList)
public:
    using OnTap = std::function<void(const CustomBluetoothDevice &device)>;

    DiscoveryDevicesList(QList<CustomBluetoothDevice> devices, OnTap onTap, QWidget *parent = nullptr);

    // Adds the cards of devices not shown yet, keeping the shown ones.
    void setDevices(const QList<CustomBluetoothDevice> &devices);
    QList<DeviceCard *> cards() const { return m_cards; }
    int contentHeight() const;

private:
    OnTap m_onTap;
    QList<CustomBluetoothDevice> m_devices;
    QList<DeviceCard *> m_cards;
    QVBoxLayout *m_column;
};

} // namespace kelvora
