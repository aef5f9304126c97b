/*
 * Gives each GATT service its UUID and lists all services in declaration order.
 */
#include "core/enums/bluetooth_service_type.h"

namespace kelvora {

QString bluetoothServiceUuid(BluetoothServiceType service)
{
    // Indexed by the enum value, so the order must follow the declaration, with controlBoard first
    // and firmware last.
    static constexpr std::array<const char *, 4> uuids{
        "4fafc201-1fb5-459e-8fcc-c5c9c331914b",
        "1e2c8655-4bea-4468-a68f-2686885a3aaa",
        "9ff4195e-bb99-4379-8993-c133ca7b7e2d",
        "e7e5bc43-99a0-4329-a819-e151284111a0",
    };
    return QLatin1String(uuids.at(static_cast<std::size_t>(service)));
}

const QList<BluetoothServiceType> &allBluetoothServiceTypes()
{
    // Kept in the enum's order, so iterating it visits the UUIDs in table order.
    static const QList<BluetoothServiceType> all{BluetoothServiceType::controlBoard, BluetoothServiceType::remote,
                                                 BluetoothServiceType::memory, BluetoothServiceType::firmware};
    return all;
}

} // namespace kelvora
