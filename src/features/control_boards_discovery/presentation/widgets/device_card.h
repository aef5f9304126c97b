#pragma once

#include <functional>

#include <QWidget>

#include "models/bluetooth/custom_bluetooth_device.h"

namespace kelvora {

class ActionListTile;

// One board found by a scan: its name, its model's name (or "-") and a "+".
class DeviceCard final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeviceCard)
public:
    DeviceCard(const CustomBluetoothDevice &device, std::function<void()> onTap, QWidget *parent = nullptr);

    ActionListTile *tile() const { return m_tile; }

    // "-" for a board found without its model.
    static QString modelName(const CustomBluetoothDevice &device);

private:
    ActionListTile *m_tile = nullptr;
};

} // namespace kelvora
