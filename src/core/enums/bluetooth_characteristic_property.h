#pragma once

#include <QString>

namespace kelvora {

enum class BluetoothCharacteristicProperty { read, write, notify };

// "read", "write" or "notify": the word the property-check messages use.
inline QString bluetoothPropertyName(BluetoothCharacteristicProperty property)
{
    switch (property) {
    case BluetoothCharacteristicProperty::read:
        return QStringLiteral("read");
    case BluetoothCharacteristicProperty::write:
        return QStringLiteral("write");
    case BluetoothCharacteristicProperty::notify:
        return QStringLiteral("notify");
    }
    return {};
}

} // namespace kelvora
