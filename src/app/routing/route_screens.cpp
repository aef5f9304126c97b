#include "app/routing/route_screens.h"

#include "app/routing/board_screens.h"
#include "core/di/service_locator.h"
#include "core/presentation/screens/email_sent_screen.h"
#include "core/presentation/screens/remote_button_association_screen.h"
#include "features/auth/presentation/screens/email_confirmed_screen.h"
#include "features/auth/presentation/screens/forgot_password_screen.h"
#include "features/auth/presentation/screens/login_screen.h"
#include "features/auth/presentation/screens/register_screen.h"
#include "features/auth/presentation/screens/reset_password_screen.h"
#include "features/auth/presentation/screens/welcome_screen.h"
#include "features/control_boards_connection/presentation/screens/control_boards_connection_screen.h"
#include "features/control_boards_discovery/internet_discovery_utils.h"
#include "features/control_boards_discovery/presentation/control_boards_discovery_routes.h"
#include "features/control_boards_discovery/presentation/screens/control_boards_discovery_bluetooth_completed_screen.h"
#include "features/control_boards_discovery/presentation/screens/control_boards_discovery_bluetooth_screen.h"
#include "features/control_boards_discovery/presentation/screens/control_boards_discovery_internet_screen.h"
#include "features/control_boards_entries/presentation/screens/control_boards_entries_detail_screen.h"
#include "features/control_boards_entries/presentation/screens/control_boards_entries_edit_screen.h"
#include "features/control_boards_entries/presentation/screens/control_boards_entries_list_screen.h"
#include "features/home/presentation/screens/home_screen.h"
#include "features/memories/presentation/screens/memories_detail_screen.h"
#include "features/memories/presentation/screens/memories_edit_screen.h"
#include "features/memories/presentation/screens/memories_list_screen.h"
#include "features/memory_configuration/memory_configuration_utils.h"
#include "features/memory_configuration/presentation/memory_configuration_routes.h"
#include "features/memory_configuration/presentation/screens/memory_configuration_info_screen.h"
#include "features/memory_configuration/presentation/screens/memory_configuration_list_screen.h"
#include "features/memory_configuration/presentation/screens/memory_configuration_operation_choice_screen.h"
#include "features/memory_configuration/presentation/screens/memory_configuration_remotes_add_screen.h"
#include "features/memory_configuration/presentation/screens/memory_configuration_remotes_edit_screen.h"
#include "features/memory_configuration/presentation/screens/memory_configuration_remotes_link_virtual_screen.h"
#include "features/memory_configuration/presentation/screens/memory_configuration_remotes_summary_screen.h"
#include "features/memory_configuration/presentation/screens/memory_configuration_setup_screen.h"
#include "features/memory_configuration/presentation/screens/memory_configuration_summary_screen.h"
#include "features/settings/cubits/locale_cubit.h"
#include "features/settings/presentation/screens/locale_screen.h"
#include "features/settings/presentation/screens/settings_account_screen.h"
#include "features/settings/presentation/screens/settings_remotes_configuration_screen.h"
#include "features/settings/presentation/screens/settings_screen.h"
#include "features/sync/presentation/screens/sync_screen.h"
#include "services/app_service.h"
#include "services/auth_service.h"
#include "services/bluetooth_service.h"
#include "services/control_board_entry_service.h"
#include "services/control_board_model_service.h"
#include "services/gateway_service.h"
#include "services/locale_service.h"
#include "services/memory_service.h"
#include "services/mqtt_service.h"
#include "services/settings_service.h"
#include "services/sync_service.h"
#include "services/user_service.h"

namespace kelvora {

AppRouter::ScreenBindings boundScreens()
{
    AppRouter::ScreenBindings screens;
    screens.insert(LocaleRoute::name, [](const PageRouteInfo &) {
        return new LocaleScreen(new LocaleCubit(serviceLocator().getShared<LocaleService>()));
    });

    const auto auth = [] { return serviceLocator().getShared<AuthService>(); };
    screens.insert(WelcomeRoute::name,
                   [](const PageRouteInfo &) { return new WelcomeScreen(serviceLocator().getShared<AppService>()); });
    screens.insert(LoginRoute::name, [auth](const PageRouteInfo &) { return new LoginScreen(auth()); });
    screens.insert(RegisterRoute::name, [auth](const PageRouteInfo &) { return new RegisterScreen(auth()); });
    screens.insert(ForgotPasswordRoute::name,
                   [auth](const PageRouteInfo &) { return new ForgotPasswordScreen(auth()); });
    screens.insert(EmailSentRoute::name, [](const PageRouteInfo &route) -> QWidget * {
        const auto *args = route.argsAs<EmailSentRouteArgs>();
        return args ? new EmailSentScreen(args->subtitle) : nullptr;
    });
    screens.insert(EmailConfirmedRoute::name,
                   [auth](const PageRouteInfo &) { return new EmailConfirmedScreen(auth()); });
    screens.insert(ResetPasswordRoute::name, [auth](const PageRouteInfo &route) {
        const auto *args = route.argsAs<ResetPasswordRouteArgs>();
        return new ResetPasswordScreen(auth(), args ? args->code : std::nullopt);
    });
    screens.insert(SyncRoute::name, [](const PageRouteInfo &) {
        return new SyncScreen([] { return serviceLocator().get<SyncService>().syncAll(); }, {});
    });
    screens.insert(HomeRoute::name, [](const PageRouteInfo &) {
        return new HomeScreen(
            {},
            [] {
                return serviceLocator().isRegistered<BluetoothService>() &&
                       serviceLocator().get<BluetoothService>().isBluetoothAvailable();
            },
            [] {
                return serviceLocator().isRegistered<BluetoothService>()
                           ? serviceLocator().get<BluetoothService>().lostReason()
                           : QString();
            });
    });

    // Saved memories.
    const auto memories = [] { return serviceLocator().getShared<MemoryService>(); };
    screens.insert(MemoriesListRoute::name, [memories](const PageRouteInfo &) {
        return new MemoriesListScreen(memories(), serviceLocator().getShared<UserService>());
    });
    screens.insert(MemoriesDetailRoute::name, [memories](const PageRouteInfo &route) -> QWidget * {
        const auto *args = route.argsAs<MemoriesDetailRouteArgs>();
        return args ? new MemoriesDetailScreen(args->id, memories()) : nullptr;
    });
    screens.insert(MemoriesEditRoute::name, [memories](const PageRouteInfo &route) -> QWidget * {
        const auto *args = route.argsAs<MemoriesEditRouteArgs>();
        return args ? new MemoriesEditScreen(args->id, memories()) : nullptr;
    });

    // The memory flow: the operation choice owns the flow's orchestrator; the
    // screens after it get it in their routes and show the error page once
    // it is gone.
    const auto memoryHolder = [] { return serviceLocator().getShared<MemoryConfigurationUtils>(); };
    screens.insert(MemoryConfigurationOperationChoiceRoute::name,
                   [memoryHolder](const PageRouteInfo &route) -> QWidget * {
                       const auto *args = route.argsAs<MemoryConfigurationOperationChoiceRouteArgs>();
                       return args ? new MemoryConfigurationOperationChoiceScreen(args->deviceId, args->connectionType,
                                                                                  args->isConnected, memoryHolder())
                                   : nullptr;
                   });
    screens.insert(MemoryConfigurationInfoRoute::name, [memoryHolder](const PageRouteInfo &route) -> QWidget * {
        const auto *args = route.argsAs<MemoryConfigurationInfoRoute::Args>();
        return args && args->bloc ? new MemoryConfigurationInfoScreen(args->bloc, memoryHolder()) : nullptr;
    });
    screens.insert(MemoryConfigurationListRoute::name, [](const PageRouteInfo &route) -> QWidget * {
        const auto *args = route.argsAs<MemoryConfigurationListRoute::Args>();
        return args && args->bloc
                   ? new MemoryConfigurationListScreen(args->bloc, serviceLocator().getShared<MemoryService>(),
                                                       serviceLocator().getShared<UserService>())
                   : nullptr;
    });
    screens.insert(MemoryConfigurationRemotesAddRoute::name, [memoryHolder](const PageRouteInfo &route) -> QWidget * {
        const auto *args = route.argsAs<MemoryConfigurationRemotesAddRouteArgs>();
        return args && args->bloc
                   ? new MemoryConfigurationRemotesAddScreen(args->bloc, args->showImportButton, memoryHolder())
                   : nullptr;
    });

    // Settings and account.
    screens.insert(SettingsRoute::name, [auth](const PageRouteInfo &) {
        return new SettingsScreen(auth(), serviceLocator().getShared<AppService>());
    });
    screens.insert(SettingsRemotesConfigurationRoute::name, [](const PageRouteInfo &) {
        return new SettingsRemotesConfigurationScreen(serviceLocator().getShared<SettingsService>());
    });
    screens.insert(RemoteButtonAssociationRoute::name, [](const PageRouteInfo &route) -> QWidget * {
        const auto *args = route.argsAs<RemoteButtonAssociationRouteArgs>();
        return args ? new RemoteButtonAssociationScreen(args->buttonNumber, args->channelNumber) : nullptr;
    });
    screens.insert(SettingsAccountRoute::name, [auth](const PageRouteInfo &) {
        return new SettingsAccountScreen(serviceLocator().getShared<UserService>(), auth(),
                                         serviceLocator().getShared<AppService>());
    });

    // Finding and connecting to a board.
    screens.insert(ControlBoardsDiscoveryBluetoothRoute::name, [](const PageRouteInfo &) {
        return new ControlBoardsDiscoveryBluetoothScreen(serviceLocator().getShared<BluetoothService>());
    });
    screens.insert(ControlBoardsDiscoveryBluetoothCompletedRoute::name, [](const PageRouteInfo &route) -> QWidget * {
        const auto *args = route.argsAs<ControlBoardsDiscoveryBluetoothCompletedRouteArgs>();
        return args ? new ControlBoardsDiscoveryBluetoothCompletedScreen(args->devices) : nullptr;
    });
    screens.insert(ControlBoardsDiscoveryInternetRoute::name, [](const PageRouteInfo &) {
        ServiceLocator &locator = serviceLocator();
        return new ControlBoardsDiscoveryInternetScreen(
            [gateways = locator.getShared<GatewayService>()](FindAllRequest request) {
                return gateways->findAll(std::move(request));
            },
            std::make_shared<InternetDiscoveryUtils>(locator.getShared<MqttService>(),
                                                     locator.getShared<ControlBoardModelService>()));
    });
    screens.insert(ControlBoardsConnectionRoute::name, [](const PageRouteInfo &route) -> QWidget * {
        const auto *args = route.argsAs<ControlBoardsConnectionRouteArgs>();
        if (!args)
            return nullptr;
        ServiceLocator &locator = serviceLocator();
        return new ControlBoardsConnectionScreen(*args, {locator.getShared<UserService>(),
                                                         locator.getShared<BluetoothService>(),
                                                         locator.getShared<MqttService>()});
    });

    // Saved board entries.
    const auto entries = [] { return serviceLocator().getShared<ControlBoardEntryService>(); };
    screens.insert(ControlBoardsEntriesListRoute::name, [entries](const PageRouteInfo &) {
        return new ControlBoardsEntriesListScreen(
            ControlBoardEntryPages(entries(), serviceLocator().getShared<UserService>()));
    });
    screens.insert(ControlBoardsEntriesDetailRoute::name, [entries](const PageRouteInfo &route) -> QWidget * {
        const auto *args = route.argsAs<ControlBoardsEntriesDetailRouteArgs>();
        return args ? new ControlBoardsEntriesDetailScreen(args->id, entries()) : nullptr;
    });
    screens.insert(ControlBoardsEntriesEditRoute::name, [entries](const PageRouteInfo &route) -> QWidget * {
        const auto *args = route.argsAs<ControlBoardsEntriesEditRouteArgs>();
        return args ? new ControlBoardsEntriesEditScreen(args->id, entries()) : nullptr;
    });

    // The memory flow, from the remotes summary to the write summary.
    screens.insert(
        MemoryConfigurationRemotesSummaryRoute::name, [memoryHolder](const PageRouteInfo &route) -> QWidget * {
            const auto *args = route.argsAs<MemoryConfigurationRemotesSummaryRoute::Args>();
            return args && args->bloc ? new MemoryConfigurationRemotesSummaryScreen(args->bloc, memoryHolder())
                                      : nullptr;
        });
    screens.insert(MemoryConfigurationRemotesEditRoute::name, [](const PageRouteInfo &route) -> QWidget * {
        const auto *args = route.argsAs<MemoryConfigurationRemotesEditRouteArgs>();
        return args ? new MemoryConfigurationRemotesEditScreen(args->remote, args->position,
                                                               serviceLocator().getShared<SettingsService>())
                    : nullptr;
    });
    screens.insert(MemoryConfigurationSetupRoute::name, [memoryHolder](const PageRouteInfo &route) -> QWidget * {
        const auto *args = route.argsAs<MemoryConfigurationSetupRoute::Args>();
        return args && args->bloc ? new MemoryConfigurationSetupScreen(args->bloc, memoryHolder()) : nullptr;
    });
    screens.insert(
        MemoryConfigurationRemotesLinkVirtualRoute::name, [memoryHolder](const PageRouteInfo &route) -> QWidget * {
            const auto *args = route.argsAs<MemoryConfigurationRemotesLinkVirtualRoute::Args>();
            return args && args->bloc ? new MemoryConfigurationRemotesLinkVirtualScreen(args->bloc, memoryHolder())
                                      : nullptr;
        });
    screens.insert(MemoryConfigurationSummaryRoute::name, [memoryHolder](const PageRouteInfo &route) -> QWidget * {
        const auto *args = route.argsAs<MemoryConfigurationSummaryRoute::Args>();
        return args && args->bloc ? new MemoryConfigurationSummaryScreen(args->bloc, memoryHolder()) : nullptr;
    });

    bindBoardScreens(screens, &registeredBoardScreenServices);
    return screens;
}

} // namespace kelvora
