#pragma once

#include <optional>

#include <QString>

#include "core/enums/connection_type.h"
#include "core/routing/page_route_info.h"

namespace kelvora {

struct FirmwareListRouteArgs final : RouteArgsRecord<FirmwareListRouteArgs> {
    FirmwareListRouteArgs(std::optional<QString> key, ConnectionType connectionType, QString deviceId)
        : key(std::move(key)), connectionType(connectionType), deviceId(std::move(deviceId))
    {
    }
    std::optional<QString> key;
    ConnectionType connectionType = ConnectionType::bluetooth;
    QString deviceId;
    // Not defaulted: that would compare the base, whose == calls back here.
    bool operator==(const FirmwareListRouteArgs &o) const
    {
        return key == o.key && connectionType == o.connectionType && deviceId == o.deviceId;
    }
    std::size_t hash() const override
    {
        auto seed = route_args::combine(route_args::hashText(key), qHash(deviceId));
        return route_args::combine(seed, std::hash<int>{}(static_cast<int>(connectionType)));
    }
    QString toString() const override
    {
        return QStringLiteral("FirmwareListRouteArgs{key: %1, connectionType: %2, deviceId: %3}")
            .arg(route_args::keyText(key),
                 connectionType == ConnectionType::bluetooth ? QStringLiteral("bluetooth") : QStringLiteral("internet"),
                 deviceId);
    }
};

struct FirmwareListRoute final : PageRouteInfo {
    static inline const QString name = QStringLiteral("FirmwareListRoute");
    FirmwareListRoute(ConnectionType connectionType, QString deviceId, std::optional<QString> key = {})
        : PageRouteInfo(name,
                        std::make_shared<FirmwareListRouteArgs>(std::move(key), connectionType, std::move(deviceId)))
    {
    }
};

} // namespace kelvora
