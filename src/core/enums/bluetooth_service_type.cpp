#include "core/enums/bluetooth_service_type.h"

#include <array>

namespace kelvora {

namespace {
struct ServiceRow {
    const char *name;
    const char *uuid;
};

constexpr std::array<ServiceRow, 4> serviceRows{{
    {"controlBoard", "4fafc201-1fb5-459e-8fcc-c5c9c331914b"},
    {"remote", "1e2c8655-4bea-4468-a68f-2686885a3aaa"},
    {"memory", "9ff4195e-bb99-4379-8993-c133ca7b7e2d"},
    {"firmware", "e7e5bc43-99a0-4329-a819-e151284111a0"},
}};

const ServiceRow &row(BluetoothServiceType service)
{
    return serviceRows.at(static_cast<std::size_t>(service));
}
} // namespace

QString bluetoothServiceUuid(BluetoothServiceType service)
{
    return QLatin1String(row(service).uuid);
}

QString bluetoothServiceName(BluetoothServiceType service)
{
    return QLatin1String(row(service).name);
}

QString toString(BluetoothServiceType service)
{
    return QStringLiteral("BluetoothServiceType.") + bluetoothServiceName(service);
}

const QList<BluetoothServiceType> &allBluetoothServiceTypes()
{
    static const QList<BluetoothServiceType> all{BluetoothServiceType::controlBoard, BluetoothServiceType::remote,
                                                 BluetoothServiceType::memory, BluetoothServiceType::firmware};
    return all;
}

} // namespace kelvora
