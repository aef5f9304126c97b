/*
 * Lists every route with its path, whether it is guarded and whether it needs arguments, and turns
 * that list into route definitions for one build variant. A route without its own path gets one
 * from its name through defaultRoutePath. The previous variant leaves out two rows; every other
 * row passes through in list order.
 */
#include "app/routing/route_table.h"

#include "core/routing/app_routes.h"
#include "features/control_boards_configuration/presentation/control_boards_configuration_routes.h"
#include "features/control_boards_connection/presentation/control_boards_connection_routes.h"
#include "features/control_boards_discovery/presentation/control_boards_discovery_routes.h"
#include "features/firmware/presentation/firmware_routes.h"
#include "features/memory_configuration/presentation/memory_configuration_routes.h"

namespace kelvora {

// Turns a route name into a lowercase path under a leading slash, with a dash before each capital
// but the first. Example: "SettingsAccount" gives "/settings-account"; each capital of a run is
// split, so "MQTTSetup" gives "/m-q-t-t-setup". An empty name gives "/". Other characters are only
// lowercased.
QString defaultRoutePath(const QString &routeName)
{
    QString path = QStringLiteral("/");
    for (qsizetype i = 0; i < routeName.size(); ++i) {
        const QChar c = routeName.at(i);
        // i > 0 keeps a dash from following the leading slash.
        if (i > 0 && c.isUpper())
            path += QLatin1Char('-');
        path += c.toLower();
    }
    return path;
}

QList<RouteDefinition> appRouteTable(BuildVariant variant)
{
    // The rows are static, so they are built once on the first call and shared by every variant;
    // filtering happens on each call. Sync is the only row given the path "/", which no non-empty
    // name yields from defaultRoutePath.
    struct Row {
        // Refers to each route's own name rather than copying it.
        const QString &name;
        const char *path; // nullptr: the default path
        bool guarded;
        bool needsArgs;
    };
    // clang-format off
    static const Row rows[] = {
        {HomeRoute::name, nullptr, true, false},
        {WelcomeRoute::name, nullptr, false, false},
        {LoginRoute::name, nullptr, false, false},
        {RegisterRoute::name, nullptr, false, false},
        {ForgotPasswordRoute::name, nullptr, false, false},
        {EmailSentRoute::name, nullptr, false, true},
        {EmailConfirmedRoute::name, "/email-confirmed", false, false},
        {ResetPasswordRoute::name, "/reset-password", false, false}, // its code may come from the query
        {ControlBoardsConfigurationOutputsListRoute::name, nullptr, true, true},
        {ControlBoardsConfigurationOutputsEditRoute::name, nullptr, true, true},
        {ControlBoardsConfigurationParamsListRoute::name, nullptr, true, true},
        {ControlBoardsConfigurationParamsEditRoute::name, nullptr, true, true},
        {ControlBoardsConfigurationAdvancedModeRoute::name, nullptr, true, true},
        {ControlBoardsConfigurationDiagnosticsRoute::name, nullptr, true, true},
        {ControlBoardsConfigurationDipSwitchesRoute::name, nullptr, true, true},
        {ControlBoardsConfigurationLoadRoute::name, nullptr, true, true},
        {ControlBoardsConfigurationSaveRoute::name, nullptr, true, true},
        {ControlBoardsConfigurationSetPasswordRoute::name, nullptr, true, true},
        {ControlBoardsConfigurationSummaryRoute::name, nullptr, true, true},
        {ControlBoardsConnectionRoute::name, nullptr, true, true},
        {ControlBoardsDiscoveryBluetoothCompletedRoute::name, nullptr, true, true},
        {ControlBoardsDiscoveryBluetoothRoute::name, nullptr, true, false},
        {ControlBoardsDiscoveryInternetRoute::name, nullptr, true, false},
        {ControlBoardsEntriesDetailRoute::name, nullptr, true, true},
        {ControlBoardsEntriesListRoute::name, nullptr, true, false},
        {ControlBoardsEntriesEditRoute::name, nullptr, true, true},
        {MemoryConfigurationRemotesAddRoute::name, nullptr, true, true},
        {MemoryConfigurationRemotesEditRoute::name, nullptr, true, true},
        {MemoryConfigurationRemotesLinkVirtualRoute::name, nullptr, true, true},
        {MemoryConfigurationRemotesSummaryRoute::name, nullptr, true, true},
        {MemoryConfigurationInfoRoute::name, nullptr, true, true},
        {MemoryConfigurationListRoute::name, nullptr, true, true},
        {MemoryConfigurationOperationChoiceRoute::name, nullptr, true, true},
        {MemoryConfigurationSetupRoute::name, nullptr, true, true},
        {MemoryConfigurationSummaryRoute::name, nullptr, true, true},
        {SettingsAccountRoute::name, nullptr, true, false},
        {SettingsRemotesConfigurationRoute::name, nullptr, true, false},
        {SettingsRoute::name, nullptr, true, false},
        {LocaleRoute::name, nullptr, true, false},
        {SyncRoute::name, "/", true, false},
        {RemoteButtonAssociationRoute::name, nullptr, true, true},
        {SplashRoute::name, nullptr, false, false},
        {MemoriesListRoute::name, nullptr, true, false},
        {MemoriesDetailRoute::name, nullptr, true, true},
        {MemoriesEditRoute::name, nullptr, true, true},
        {FirmwareListRoute::name, nullptr, true, true},
        {FirmwareSubListRoute::name, nullptr, true, true},
        {FirmwareDownloadRoute::name, nullptr, true, true},
        {FirmwareUpdateRoute::name, nullptr, true, true},
        {FirmwareUploadRoute::name, nullptr, true, true},
        {FirmwareDetailRoute::name, nullptr, true, true},
    };
    // clang-format on
    QList<RouteDefinition> table;
    // The table keeps the rows' order; guarded and needsArgs pass through unchanged.
    for (const Row &row : rows) {
        // The earlier build has neither the output editor nor the account screen.
        if (variant == BuildVariant::previous &&
            (row.name == ControlBoardsConfigurationOutputsEditRoute::name || row.name == SettingsAccountRoute::name))
            continue;
        // A given path is read as Latin-1; a null one is derived from the route name.
        table.append({row.name, row.path ? QString::fromLatin1(row.path) : defaultRoutePath(row.name), row.guarded,
                      row.needsArgs});
    }
    return table;
}

} // namespace kelvora
