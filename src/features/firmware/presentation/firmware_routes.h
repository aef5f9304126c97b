/*
 * Defines the firmware feature's page routes and their argument records, which the router can
 * compare, hash and print. The list route carries the connection type and device id as separate
 * fields. The other five routes share one template, chosen by a value type and two name strings,
 * and each carries a whole FirmwareBoard plus that value. The overloads in firmware_route_names
 * let the template hash and print each of its value types: a path string, a FileSystemEntry, or
 * nothing (std::monostate).
 */
#pragma once

#include <optional>
#include <type_traits>
#include <variant>

#include <QString>

#include "core/enums/connection_type.h"
#include "core/routing/page_route_info.h"
#include "features/firmware/firmware_board.h"
#include "models/entities/file_system_entry.h"

namespace kelvora {

namespace firmware_route_names {
// Each pair gives the name an args record prints in toString and the name its route registers
// under; the arrays are the template's pointer arguments.
inline constexpr char subListArgs[] = "FirmwareSubListRouteArgs";
inline constexpr char subList[] = "FirmwareSubListRoute";
inline constexpr char downloadArgs[] = "FirmwareDownloadRouteArgs";
inline constexpr char download[] = "FirmwareDownloadRoute";
inline constexpr char uploadArgs[] = "FirmwareUploadRouteArgs";
inline constexpr char upload[] = "FirmwareUploadRoute";
inline constexpr char detailArgs[] = "FirmwareDetailRouteArgs";
inline constexpr char detail[] = "FirmwareDetailRoute";
inline constexpr char updateArgs[] = "FirmwareUpdateRouteArgs";
inline constexpr char update[] = "FirmwareUpdateRoute";

inline std::size_t hashOf(const QString &text)
{
    return qHash(text);
}
// An entry hashes by both its path and its type, so a folder and a file with the same path hash
// differently, although textOf prints only the path.
inline std::size_t hashOf(const FileSystemEntry &entry)
{
    return route_args::combine(qHash(entry.path), std::hash<int>{}(static_cast<int>(entry.type)));
}
inline QString textOf(const QString &text)
{
    return text;
}
inline QString textOf(const FileSystemEntry &entry)
{
    return entry.path;
}
// The update route's value is std::monostate. It hashes to 0 and prints empty, so only the key and
// the board tell two update routes apart.
inline std::size_t hashOf(std::monostate)
{
    return 0;
}
inline QString textOf(std::monostate)
{
    return QString();
}
// Every type other than bluetooth prints as "internet".
inline QString textOf(ConnectionType type)
{
    return type == ConnectionType::bluetooth ? QStringLiteral("bluetooth") : QStringLiteral("internet");
}
} // namespace firmware_route_names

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
    // Mixes in the key, the device id and then the connection type, which are the same fields ==
    // compares, so equal args give equal hashes.
    std::size_t hash() const override
    {
        auto seed = route_args::combine(route_args::hashText(key), qHash(deviceId));
        return route_args::combine(seed, std::hash<int>{}(static_cast<int>(connectionType)));
    }
    QString toString() const override
    {
        return QStringLiteral("FirmwareListRouteArgs{key: %1, connectionType: %2, deviceId: %3}")
            .arg(route_args::keyText(key), firmware_route_names::textOf(connectionType), deviceId);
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

// A firmware screen's arguments: the board and what the screen works on (the
// folder's path, the entry, or the firmware name to show; nothing for the
// start). The screen finds the board's visit from them.
template <class Value, const char *ClassName>
struct FirmwareRouteArgs final : RouteArgsRecord<FirmwareRouteArgs<Value, ClassName>> {
    FirmwareRouteArgs(std::optional<QString> key, FirmwareBoard board, Value value)
        : key(std::move(key)), board(std::move(board)), value(std::move(value))
    {
    }
    std::optional<QString> key;
    FirmwareBoard board;
    Value value;
    // Boards compare through FirmwareBoard's defaulted ==, that is, by both connection type and
    // device id.
    bool operator==(const FirmwareRouteArgs &o) const { return key == o.key && board == o.board && value == o.value; }
    // Hashes the same way as the list args, then mixes in the value through the hashOf overload
    // for Value. A Value type without such an overload fails to compile here.
    std::size_t hash() const override
    {
        auto seed = route_args::combine(route_args::hashText(key), qHash(board.deviceId));
        seed = route_args::combine(seed, std::hash<int>{}(static_cast<int>(board.connectionType)));
        return route_args::combine(seed, firmware_route_names::hashOf(value));
    }
    QString toString() const override
    {
        // ClassName is read as Latin-1. The value prints through textOf, so for a download or
        // upload route only the entry's path appears.
        return QString::fromLatin1(ClassName) + QStringLiteral("{key: ") + route_args::keyText(key) +
               QStringLiteral(", connectionType: ") + firmware_route_names::textOf(board.connectionType) +
               QStringLiteral(", deviceId: ") + board.deviceId + QStringLiteral(", value: ") +
               firmware_route_names::textOf(value) + QLatin1Char('}');
    }
};

// `name` is built once per instantiation from RouteName, so each alias below has its own route
// name.
template <class Value, const char *ClassName, const char *RouteName> struct FirmwareRoute final : PageRouteInfo {
    using Args = FirmwareRouteArgs<Value, ClassName>;
    static inline const QString name = QString::fromLatin1(RouteName);
    FirmwareRoute(FirmwareBoard board, Value value, std::optional<QString> key = {})
        : PageRouteInfo(name, std::make_shared<Args>(std::move(key), std::move(board), std::move(value)))
    {
    }
    // This constraint means only the update route can be built from a board alone; every other
    // route must be given its value. Because it is explicit, a board never converts to a route
    // implicitly.
    explicit FirmwareRoute(FirmwareBoard board,
                           std::optional<QString> key = {}) requires std::is_same_v<Value, std::monostate>
        : FirmwareRoute(std::move(board), Value{}, std::move(key))
    {
    }
};

// value: the folder's path in the tree.
using FirmwareSubListRoute = FirmwareRoute<QString, firmware_route_names::subListArgs, firmware_route_names::subList>;
// value: the entry to download, then upload.
using FirmwareDownloadRoute =
    FirmwareRoute<FileSystemEntry, firmware_route_names::downloadArgs, firmware_route_names::download>;
// value: the entry to upload.
using FirmwareUploadRoute =
    FirmwareRoute<FileSystemEntry, firmware_route_names::uploadArgs, firmware_route_names::upload>;
// value: the firmware name to show.
using FirmwareDetailRoute = FirmwareRoute<QString, firmware_route_names::detailArgs, firmware_route_names::detail>;
// Starts what the board was last sent.
using FirmwareUpdateRoute =
    FirmwareRoute<std::monostate, firmware_route_names::updateArgs, firmware_route_names::update>;

} // namespace kelvora
