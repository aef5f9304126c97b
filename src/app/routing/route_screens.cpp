#include "app/routing/route_screens.h"
#include "app/routing/screen_binding.h"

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
    bindStartScreens(screens);
    bindAuthScreens(screens);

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

    bindSettingsScreens(screens);
    bindDiscoveryScreens(screens);

    // Saved board entries.
    bindEntriesScreens(screens);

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
