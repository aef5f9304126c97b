#pragma once

#include <QString>

namespace kelvora {

// One board found by a scan.
struct CustomBluetoothDevice {
    QString id;
    QString name;

    bool operator==(const CustomBluetoothDevice &) const = default;
};

} // namespace kelvora
