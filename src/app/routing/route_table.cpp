#include "app/routing/route_table.h"

namespace kelvora {

QString defaultRoutePath(const QString &routeName)
{
    QString path = QStringLiteral("/");
    for (qsizetype i = 0; i < routeName.size(); ++i) {
        const QChar c = routeName.at(i);
        if (i > 0 && c.isUpper())
            path += QLatin1Char('-');
        path += c.toLower();
    }
    return path;
}

QList<RouteDefinition> appRouteTable(BuildVariant variant)
{
    struct Row {
        const char *name;
        const char *path; // nullptr: the default path
        bool guarded;
        bool needsArgs;
    };
    // clang-format off
    static const Row rows[] = {
        {"HomeRoute", nullptr, true, false},
        {"WelcomeRoute", nullptr, false, false},
        {"LoginRoute", nullptr, false, false},
        {"RegisterRoute", nullptr, false, false},
        {"ForgotPasswordRoute", nullptr, false, false},
        {"EmailSentRoute", nullptr, false, true},
        {"EmailConfirmedRoute", "/email-confirmed", false, false},
        {"ResetPasswordRoute", "/reset-password", false, false}, // its code may come from the query
        {"ControlBoardsConfigurationOutputsListRoute", nullptr, true, true},
        {"ControlBoardsConfigurationOutputsEditRoute", nullptr, true, true},
        {"ControlBoardsConfigurationParamsListRoute", nullptr, true, true},
        {"ControlBoardsConfigurationParamsEditRoute", nullptr, true, true},
        {"ControlBoardsConfigurationAdvancedModeRoute", nullptr, true, true},
        {"ControlBoardsConfigurationDiagnosticsRoute", nullptr, true, true},
        {"ControlBoardsConfigurationDipSwitchesRoute", nullptr, true, true},
        {"ControlBoardsConfigurationLoadRoute", nullptr, true, true},
        {"ControlBoardsConfigurationSaveRoute", nullptr, true, true},
        {"ControlBoardsConfigurationSetPasswordRoute", nullptr, true, true},
        {"ControlBoardsConfigurationSummaryRoute", nullptr, true, true},
        {"ControlBoardsConnectionRoute", nullptr, true, true},
        {"ControlBoardsDiscoveryBluetoothCompletedRoute", nullptr, true, true},
        {"ControlBoardsDiscoveryBluetoothRoute", nullptr, true, false},
        {"ControlBoardsDiscoveryInternetRoute", nullptr, true, false},
        {"ControlBoardsEntriesDetailRoute", nullptr, true, true},
        {"ControlBoardsEntriesListRoute", nullptr, true, false},
        {"ControlBoardsEntriesEditRoute", nullptr, true, true},
        {"MemoryConfigurationRemotesAddRoute", nullptr, true, true},
        {"MemoryConfigurationRemotesEditRoute", nullptr, true, true},
        {"MemoryConfigurationRemotesLinkVirtualRoute", nullptr, true, true},
        {"MemoryConfigurationRemotesSummaryRoute", nullptr, true, true},
        {"MemoryConfigurationInfoRoute", nullptr, true, true},
        {"MemoryConfigurationListRoute", nullptr, true, true},
        {"MemoryConfigurationOperationChoiceRoute", nullptr, true, true},
        {"MemoryConfigurationSetupRoute", nullptr, true, true},
        {"MemoryConfigurationSummaryRoute", nullptr, true, true},
        {"SettingsAccountRoute", nullptr, true, false},
        {"SettingsRemotesConfigurationRoute", nullptr, true, false},
        {"SettingsRoute", nullptr, true, false},
        {"LocaleRoute", nullptr, true, false},
        {"SyncRoute", "/", true, false},
        {"RemoteButtonAssociationRoute", nullptr, true, true},
        {"SplashRoute", nullptr, false, false},
        {"MemoriesListRoute", nullptr, true, false},
        {"MemoriesDetailRoute", nullptr, true, true},
        {"MemoriesEditRoute", nullptr, true, true},
        {"FirmwareListRoute", nullptr, true, true},
        {"FirmwareSubListRoute", nullptr, true, true},
        {"FirmwareDownloadRoute", nullptr, true, true},
        {"FirmwareUpdateRoute", nullptr, true, true},
        {"FirmwareUploadRoute", nullptr, true, true},
        {"FirmwareDetailRoute", nullptr, true, true},
    };
    // clang-format on
    QList<RouteDefinition> table;
    for (const Row &row : rows) {
        const QString name = QString::fromLatin1(row.name);
        // The earlier build has neither the output editor nor the account screen.
        if (variant == BuildVariant::previous && (name == QLatin1String("ControlBoardsConfigurationOutputsEditRoute") ||
                                                  name == QLatin1String("SettingsAccountRoute")))
            continue;
        table.append(
            {name, row.path ? QString::fromLatin1(row.path) : defaultRoutePath(name), row.guarded, row.needsArgs});
    }
    return table;
}

} // namespace kelvora
