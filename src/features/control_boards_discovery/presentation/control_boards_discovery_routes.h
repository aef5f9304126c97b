/*
 * Route and arguments for the Bluetooth discovery result page. The route wraps the found devices
 * in a shared record under its name. The record compares by key and the full device list, but
 * hashes and prints only the device ids.
 */
#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "core/routing/page_route_info.h"
#include "models/bluetooth/custom_bluetooth_device.h"

namespace kelvora {

struct ControlBoardsDiscoveryBluetoothCompletedRouteArgs final
    : RouteArgsRecord<ControlBoardsDiscoveryBluetoothCompletedRouteArgs> {
    ControlBoardsDiscoveryBluetoothCompletedRouteArgs(std::optional<QString> key, QList<CustomBluetoothDevice> devices)
        : key(std::move(key)), devices(std::move(devices))
    {
    }
    std::optional<QString> key;
    QList<CustomBluetoothDevice> devices;

    bool operator==(const ControlBoardsDiscoveryBluetoothCompletedRouteArgs &o) const
    {
        return key == o.key && devices == o.devices;
    }
    std::size_t hash() const override
    {
        std::size_t seed = route_args::hashText(key);
        // Ids are folded in list order. The same boards in another order compare unequal, since
        // QList equality is ordered, and will usually hash differently too.
        for (const CustomBluetoothDevice &device : devices)
            seed = route_args::combine(seed, qHash(device.id));
        return seed;
    }
    QString toString() const override
    {
        QStringList ids;
        for (const CustomBluetoothDevice &device : devices)
            ids.append(device.id);
        return QStringLiteral("ControlBoardsDiscoveryBluetoothCompletedRouteArgs{key: %1, devices: [%2]}")
            .arg(route_args::keyText(key), ids.join(QStringLiteral(", ")));
    }
};

struct ControlBoardsDiscoveryBluetoothCompletedRoute final : PageRouteInfo {
    static inline const QString name = QStringLiteral("ControlBoardsDiscoveryBluetoothCompletedRoute");
    // The key defaults to an empty optional.
    explicit ControlBoardsDiscoveryBluetoothCompletedRoute(QList<CustomBluetoothDevice> devices,
                                                           std::optional<QString> key = {})
        : PageRouteInfo(name, std::make_shared<ControlBoardsDiscoveryBluetoothCompletedRouteArgs>(std::move(key),
                                                                                                  std::move(devices)))
    {
    }
};

} // namespace kelvora
