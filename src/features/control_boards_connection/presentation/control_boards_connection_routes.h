/*
 * Carries what the connection screen needs through the router. ControlBoardsConnectionRoute wraps
 * a shared ControlBoardsConnectionRouteArgs record under the route's name. The record gives the
 * router equality, a hash and a readable text. The onConnected callback travels inside the record,
 * but only whether it is set takes part in equality, and it stays out of the hash and the text.
 */
#pragma once

#include <functional>
#include <optional>

#include <QString>

#include "core/enums/connection_type.h"
#include "core/routing/page_route_info.h"

class QWidget;

namespace kelvora {

// onConnected is called with the connection screen once the board let the
// user in; it decides where to go from there.
struct ControlBoardsConnectionRouteArgs final : RouteArgsRecord<ControlBoardsConnectionRouteArgs> {
    using OnConnected = std::function<void(QWidget *context)>;

    ControlBoardsConnectionRouteArgs(std::optional<QString> key, ConnectionType connectionType, QString deviceId,
                                     QString deviceName, bool isBoardConnected, OnConnected onConnected)
        : key(std::move(key)), connectionType(connectionType), deviceId(std::move(deviceId)),
          deviceName(std::move(deviceName)), isBoardConnected(isBoardConnected), onConnected(std::move(onConnected))
    {
    }
    std::optional<QString> key;
    ConnectionType connectionType = ConnectionType::bluetooth;
    QString deviceId;
    QString deviceName;
    // Passed on to the connection bloc. connectionRouteFor sets it from a Bluetooth board's info
    // being present, or from a gateway's status bytes.
    bool isBoardConnected = false;
    OnConnected onConnected;

    // A function has no value to compare: two records for the same board are alike.
    bool operator==(const ControlBoardsConnectionRouteArgs &o) const
    {
        return key == o.key && connectionType == o.connectionType && deviceId == o.deviceId &&
               deviceName == o.deviceName && isBoardConnected == o.isBoardConnected &&
               bool(onConnected) == bool(o.onConnected);
    }
    std::size_t hash() const override
    {
        // Hashes a subset of the fields operator== compares (deviceName and the callback are left
        // out), so records that compare equal always hash alike.
        auto seed = route_args::combine(route_args::hashText(key), qHash(deviceId));
        seed = route_args::combine(seed, std::hash<int>{}(static_cast<int>(connectionType)));
        return route_args::combine(seed, std::hash<bool>{}(isBoardConnected));
    }
    QString toString() const override
    {
        // Any connection type other than bluetooth prints as "internet".
        return QStringLiteral("ControlBoardsConnectionRouteArgs{key: %1, connectionType: %2, deviceId: %3, "
                              "deviceName: %4, isBoardConnected: %5}")
            .arg(route_args::keyText(key),
                 connectionType == ConnectionType::bluetooth ? QStringLiteral("bluetooth") : QStringLiteral("internet"),
                 deviceId, deviceName, isBoardConnected ? QStringLiteral("true") : QStringLiteral("false"));
    }
};

struct ControlBoardsConnectionRoute final : PageRouteInfo {
    static inline const QString name = QStringLiteral("ControlBoardsConnectionRoute");
    // The key defaults to an empty optional. The args record is created once here and shared by
    // the route.
    ControlBoardsConnectionRoute(ConnectionType connectionType, QString deviceId, QString deviceName,
                                 bool isBoardConnected, ControlBoardsConnectionRouteArgs::OnConnected onConnected,
                                 std::optional<QString> key = {})
        : PageRouteInfo(name, std::make_shared<ControlBoardsConnectionRouteArgs>(
                                  std::move(key), connectionType, std::move(deviceId), std::move(deviceName),
                                  isBoardConnected, std::move(onConnected)))
    {
    }
};

} // namespace kelvora
