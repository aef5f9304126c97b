/*
 * Defines the memory flow's routes: each pairs a static route name with an args record whose
 * equality, hash and text come from its RouteArgsRecord overrides. The later routes share one
 * template, keyed by two name strings, and carry the DeviceVisit, so a screen finds the flow of
 * its own visit. The entry route carries the receiver, connection path and a resume flag instead.
 * The add and edit routes add their own fields to the visit.
 */
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QString>

#include "core/enums/connection_type.h"
#include "core/routing/page_route_info.h"
#include "core/utils/device_visit.h"
#include "models/entities/remote.h"

namespace kelvora {

namespace memory_route_names {
// Each route has two strings, the args class name for toString and the route name; as
// namespace-scope inline constexpr arrays they have linkage, so they can be template arguments.
inline constexpr char infoArgs[] = "MemoryConfigurationInfoRouteArgs";
inline constexpr char info[] = "MemoryConfigurationInfoRoute";
inline constexpr char listArgs[] = "MemoryConfigurationListRouteArgs";
inline constexpr char list[] = "MemoryConfigurationListRoute";
inline constexpr char remotesSummaryArgs[] = "MemoryConfigurationRemotesSummaryRouteArgs";
inline constexpr char remotesSummary[] = "MemoryConfigurationRemotesSummaryRoute";
inline constexpr char setupArgs[] = "MemoryConfigurationSetupRouteArgs";
inline constexpr char setup[] = "MemoryConfigurationSetupRoute";
inline constexpr char linkVirtualArgs[] = "MemoryConfigurationRemotesLinkVirtualRouteArgs";
inline constexpr char linkVirtual[] = "MemoryConfigurationRemotesLinkVirtualRoute";
inline constexpr char summaryArgs[] = "MemoryConfigurationSummaryRouteArgs";
inline constexpr char summary[] = "MemoryConfigurationSummaryRoute";
} // namespace memory_route_names

// A later route of the memory flow. Its screen works on the flow of the
// visit the route names, never on another one that happens to be open.
template <const char *ClassName> struct MemoryFlowRouteArgs final : RouteArgsRecord<MemoryFlowRouteArgs<ClassName>> {
    MemoryFlowRouteArgs(std::optional<QString> key, DeviceVisit visit) : key(std::move(key)), visit(std::move(visit)) {}
    std::optional<QString> key;
    DeviceVisit visit;
    // key and visit are the whole identity, and hash uses the same two, so equal args hash alike.
    bool operator==(const MemoryFlowRouteArgs &o) const { return key == o.key && visit == o.visit; }
    std::size_t hash() const override { return route_args::combine(route_args::hashText(key), visit.hash()); }
    QString toString() const override
    {
        // Prints the args class name, then the key through keyText and the visit's own text.
        return QString::fromLatin1(ClassName) + QStringLiteral("{key: ") + route_args::keyText(key) +
               QStringLiteral(", visit: ") + visit.toString() + QLatin1Char('}');
    }
};

template <const char *ClassName, const char *RouteName> struct MemoryFlowRoute final : PageRouteInfo {
    using Args = MemoryFlowRouteArgs<ClassName>;
    // static inline: one QString for each instantiation, built once.
    static inline const QString name = QString::fromLatin1(RouteName);
    // The visit is required and comes first; key defaults to none.
    explicit MemoryFlowRoute(DeviceVisit visit, std::optional<QString> key = {})
        : PageRouteInfo(name, std::make_shared<Args>(std::move(key), std::move(visit)))
    {
    }
};

using MemoryConfigurationInfoRoute = MemoryFlowRoute<memory_route_names::infoArgs, memory_route_names::info>;
using MemoryConfigurationListRoute = MemoryFlowRoute<memory_route_names::listArgs, memory_route_names::list>;
using MemoryConfigurationRemotesSummaryRoute =
    MemoryFlowRoute<memory_route_names::remotesSummaryArgs, memory_route_names::remotesSummary>;
using MemoryConfigurationSetupRoute = MemoryFlowRoute<memory_route_names::setupArgs, memory_route_names::setup>;
using MemoryConfigurationRemotesLinkVirtualRoute =
    MemoryFlowRoute<memory_route_names::linkVirtualArgs, memory_route_names::linkVirtual>;
using MemoryConfigurationSummaryRoute = MemoryFlowRoute<memory_route_names::summaryArgs, memory_route_names::summary>;

// Args of the flow's first screen, which names the receiver directly because no visit exists yet.
struct MemoryConfigurationOperationChoiceRouteArgs final
    : RouteArgsRecord<MemoryConfigurationOperationChoiceRouteArgs> {
    MemoryConfigurationOperationChoiceRouteArgs(std::optional<QString> key, QString deviceId,
                                                ConnectionType connectionType, bool isConnected,
                                                bool resumeWrite = false, std::optional<qint64> memoryId = {})
        : key(std::move(key)), deviceId(std::move(deviceId)), connectionType(connectionType), isConnected(isConnected),
          resumeWrite(resumeWrite), memoryId(memoryId)
    {
    }
    std::optional<QString> key;
    QString deviceId;
    ConnectionType connectionType = ConnectionType::bluetooth;
    // Defaults to not connected when a caller builds args without saying.
    bool isConnected = false;
    // A write of this receiver was cut short: the flow opens on the write
    // summary with the memory kept for it, else with the stored memory.
    bool resumeWrite = false;
    // The stored memory to open when no kept write is found; it is set only through resumingWrite.
    std::optional<qint64> memoryId;
    bool operator==(const MemoryConfigurationOperationChoiceRouteArgs &o) const
    {
        return key == o.key && deviceId == o.deviceId && connectionType == o.connectionType &&
               isConnected == o.isConnected && resumeWrite == o.resumeWrite && memoryId == o.memoryId;
    }
    std::size_t hash() const override
    {
        // memoryId is left out of the hash: args differing only there share a hash but still
        // compare unequal.
        auto seed = route_args::combine(route_args::hashText(key), qHash(deviceId));
        seed = route_args::combine(seed, std::hash<int>{}(static_cast<int>(connectionType)));
        seed = route_args::combine(seed, std::hash<bool>{}(resumeWrite));
        return route_args::combine(seed, std::hash<bool>{}(isConnected));
    }
    QString toString() const override
    {
        // memoryId is not printed, and any connection type other than bluetooth prints as
        // internet.
        return QStringLiteral("MemoryConfigurationOperationChoiceRouteArgs{key: %1, deviceId: %2, connectionType: %3, "
                              "isConnected: %4, resumeWrite: %5}")
            .arg(route_args::keyText(key), deviceId,
                 connectionType == ConnectionType::bluetooth ? QStringLiteral("bluetooth") : QStringLiteral("internet"),
                 isConnected ? QStringLiteral("true") : QStringLiteral("false"),
                 resumeWrite ? QStringLiteral("true") : QStringLiteral("false"));
    }
};

struct MemoryConfigurationOperationChoiceRoute final : PageRouteInfo {
    static inline const QString name = QStringLiteral("MemoryConfigurationOperationChoiceRoute");
    // The ordinary entry: resumeWrite stays false and memoryId stays empty.
    MemoryConfigurationOperationChoiceRoute(QString deviceId, ConnectionType connectionType, bool isConnected,
                                            std::optional<QString> key = {})
        : PageRouteInfo(name, std::make_shared<MemoryConfigurationOperationChoiceRouteArgs>(
                                  std::move(key), std::move(deviceId), connectionType, isConnected))
    {
    }
    // The flow of a receiver whose write was cut short, to write it again.
    static MemoryConfigurationOperationChoiceRoute resumingWrite(QString deviceId, ConnectionType connectionType,
                                                                 std::optional<qint64> memoryId)
    {
        // Resuming passes both isConnected and resumeWrite as true, with no key.
        return MemoryConfigurationOperationChoiceRoute(std::make_shared<MemoryConfigurationOperationChoiceRouteArgs>(
            std::nullopt, std::move(deviceId), connectionType, true, true, memoryId));
    }

private:
    // Private, so that resumingWrite can hand over args it built itself.
    explicit MemoryConfigurationOperationChoiceRoute(
        std::shared_ptr<const MemoryConfigurationOperationChoiceRouteArgs> args)
        : PageRouteInfo(name, std::move(args))
    {
    }
};

struct MemoryConfigurationRemotesAddRouteArgs final : RouteArgsRecord<MemoryConfigurationRemotesAddRouteArgs> {
    // Unlike the shared template, these args carry whether the screen offers import.
    MemoryConfigurationRemotesAddRouteArgs(std::optional<QString> key, DeviceVisit visit, bool showImportButton)
        : key(std::move(key)), visit(std::move(visit)), showImportButton(showImportButton)
    {
    }
    std::optional<QString> key;
    DeviceVisit visit;
    // Defaults to hidden when a caller builds args without saying.
    bool showImportButton = false;
    bool operator==(const MemoryConfigurationRemotesAddRouteArgs &o) const
    {
        return key == o.key && visit == o.visit && showImportButton == o.showImportButton;
    }
    std::size_t hash() const override
    {
        auto seed = route_args::combine(route_args::hashText(key), visit.hash());
        // All three fields feed the hash, matching the three that equality compares.
        return route_args::combine(seed, std::hash<bool>{}(showImportButton));
    }
    QString toString() const override
    {
        return QStringLiteral("MemoryConfigurationRemotesAddRouteArgs{key: %1, visit: %2, showImportButton: %3}")
            .arg(route_args::keyText(key), visit.toString(),
                 showImportButton ? QStringLiteral("true") : QStringLiteral("false"));
    }
};

struct MemoryConfigurationRemotesAddRoute final : PageRouteInfo {
    static inline const QString name = QStringLiteral("MemoryConfigurationRemotesAddRoute");
    // Import is hidden unless asked for.
    explicit MemoryConfigurationRemotesAddRoute(DeviceVisit visit, bool showImportButton = false,
                                                std::optional<QString> key = {})
        : PageRouteInfo(name, std::make_shared<MemoryConfigurationRemotesAddRouteArgs>(std::move(key), std::move(visit),
                                                                                       showImportButton))
    {
    }
};

struct MemoryConfigurationRemotesEditRouteArgs final : RouteArgsRecord<MemoryConfigurationRemotesEditRouteArgs> {
    MemoryConfigurationRemotesEditRouteArgs(std::optional<QString> key, DeviceVisit visit, Remote remote, int position)
        : key(std::move(key)), visit(std::move(visit)), remote(std::move(remote)), position(position)
    {
    }
    std::optional<QString> key;
    DeviceVisit visit;
    // The remote as it was when the edit opened, copied into the args.
    Remote remote;
    // In the held memory's remotes: remotes may share a code.
    int position = 0;
    bool operator==(const MemoryConfigurationRemotesEditRouteArgs &o) const
    {
        // The whole remote takes part in equality, while the hash below uses only its code and the
        // position.
        return key == o.key && visit == o.visit && remote == o.remote && position == o.position;
    }
    std::size_t hash() const override
    {
        auto seed = route_args::combine(route_args::hashText(key), visit.hash());
        // Mixes key, visit, the remote's code and position, e.g. two remotes sharing a code still
        // hash apart by position.
        return route_args::combine(route_args::combine(seed, qHash(remote.code)), std::hash<int>{}(position));
    }
    // The code stays out: it opens a gate.
    QString toString() const override
    {
        // Only key, visit and position print; no field of the remote appears.
        return QStringLiteral("MemoryConfigurationRemotesEditRouteArgs{key: %1, visit: %2, position: %3}")
            .arg(route_args::keyText(key), visit.toString())
            .arg(position);
    }
};

struct MemoryConfigurationRemotesEditRoute final : PageRouteInfo {
    static inline const QString name = QStringLiteral("MemoryConfigurationRemotesEditRoute");
    // The remote and position are required and come before the optional key.
    MemoryConfigurationRemotesEditRoute(DeviceVisit visit, Remote remote, int position, std::optional<QString> key = {})
        : PageRouteInfo(name, std::make_shared<MemoryConfigurationRemotesEditRouteArgs>(
                                  std::move(key), std::move(visit), std::move(remote), position))
    {
    }
};

} // namespace kelvora
