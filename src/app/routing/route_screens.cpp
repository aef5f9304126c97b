#include "app/routing/route_screens.h"
#include "app/routing/screen_binding.h"

#include "core/di/service_locator.h"
#include "core/platform/notification_plugin.h"
#include "core/presentation/screens/email_sent_screen.h"
#include "core/presentation/screens/remote_button_association_screen.h"
#include "features/auth/presentation/screens/email_confirmed_screen.h"
#include "features/auth/presentation/screens/forgot_password_screen.h"
#include "features/auth/presentation/screens/login_screen.h"
#include "features/auth/presentation/screens/register_screen.h"
#include "features/auth/presentation/screens/reset_password_screen.h"
#include "features/auth/presentation/screens/welcome_screen.h"
#include "features/control_boards_configuration/cubit/advanced_mode_cubit.h"
#include "features/control_boards_configuration/presentation/control_boards_configuration_routes.h"
#include "features/control_boards_configuration/presentation/screens/control_boards_configuration_advanced_mode_screen.h"
#include "features/control_boards_configuration/presentation/screens/control_boards_configuration_diagnostics_screen.h"
#include "features/control_boards_configuration/presentation/screens/control_boards_configuration_dip_switches_screen.h"
#include "features/control_boards_configuration/presentation/screens/control_boards_configuration_load_screen.h"
#include "features/control_boards_configuration/presentation/screens/control_boards_configuration_outputs_edit_screen.h"
#include "features/control_boards_configuration/presentation/screens/control_boards_configuration_outputs_list_screen.h"
#include "features/control_boards_configuration/presentation/screens/control_boards_configuration_params_edit_screen.h"
#include "features/control_boards_configuration/presentation/screens/control_boards_configuration_params_list_screen.h"
#include "features/control_boards_configuration/presentation/screens/control_boards_configuration_save_screen.h"
#include "features/control_boards_configuration/presentation/screens/control_boards_configuration_set_password_screen.h"
#include "features/control_boards_configuration/presentation/screens/control_boards_configuration_summary_screen.h"
#include "features/control_boards_configuration/utils/hex_configuration_codec.h"
#include "features/control_boards_connection/presentation/screens/control_boards_connection_screen.h"
#include "features/control_boards_discovery/internet_discovery_utils.h"
#include "features/control_boards_discovery/presentation/control_boards_discovery_routes.h"
#include "features/control_boards_discovery/presentation/screens/control_boards_discovery_bluetooth_completed_screen.h"
#include "features/control_boards_discovery/presentation/screens/control_boards_discovery_bluetooth_screen.h"
#include "features/control_boards_discovery/presentation/screens/control_boards_discovery_internet_screen.h"
#include "features/control_boards_entries/presentation/screens/control_boards_entries_detail_screen.h"
#include "features/control_boards_entries/presentation/screens/control_boards_entries_edit_screen.h"
#include "features/control_boards_entries/presentation/screens/control_boards_entries_list_screen.h"
#include "features/firmware/presentation/firmware_routes.h"
#include "features/firmware/presentation/screens/firmware_detail_screen.h"
#include "features/firmware/presentation/screens/firmware_download_screen.h"
#include "features/firmware/presentation/screens/firmware_list_screen.h"
#include "features/firmware/presentation/screens/firmware_sub_list_screen.h"
#include "features/firmware/presentation/screens/firmware_update_screen.h"
#include "features/firmware/presentation/screens/firmware_upload_screen.h"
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

    // Firmware: the list owns the visit's orchestrator; a later screen whose
    // orchestrator is gone cannot be built.
    screens.insert(FirmwareListRoute::name, [](const PageRouteInfo &route) -> QWidget * {
        const auto *args = route.argsAs<FirmwareListRouteArgs>();
        // An upload that outlives its screens (a session ending) tells its outcome.
        std::shared_ptr<NotificationPlugin> notifier;
        if (serviceLocator().isRegistered<NotificationPlugin>())
            notifier = serviceLocator().getShared<NotificationPlugin>();
        return args ? new FirmwareListScreen(args->connectionType, args->deviceId, std::move(notifier)) : nullptr;
    });
    screens.insert(FirmwareSubListRoute::name, [](const PageRouteInfo &route) -> QWidget * {
        const auto *args = route.argsAs<FirmwareSubListRoute::Args>();
        return args && args->orchestratorBloc ? new FirmwareSubListScreen(args->value, args->orchestratorBloc)
                                              : nullptr;
    });
    screens.insert(FirmwareDownloadRoute::name, [](const PageRouteInfo &route) -> QWidget * {
        const auto *args = route.argsAs<FirmwareDownloadRoute::Args>();
        return args && args->orchestratorBloc ? new FirmwareDownloadScreen(args->value, args->orchestratorBloc)
                                              : nullptr;
    });
    screens.insert(FirmwareUploadRoute::name, [](const PageRouteInfo &route) -> QWidget * {
        const auto *args = route.argsAs<FirmwareUploadRoute::Args>();
        return args && args->orchestratorBloc ? new FirmwareUploadScreen(args->value, args->orchestratorBloc) : nullptr;
    });
    screens.insert(FirmwareDetailRoute::name, [](const PageRouteInfo &route) -> QWidget * {
        const auto *args = route.argsAs<FirmwareDetailRoute::Args>();
        return args && args->orchestratorBloc ? new FirmwareDetailScreen(args->value, args->orchestratorBloc) : nullptr;
    });
    screens.insert(FirmwareUpdateRoute::name, [](const PageRouteInfo &route) -> QWidget * {
        const auto *args = route.argsAs<FirmwareUpdateRoute::Args>();
        return args && args->bloc ? new FirmwareUpdateScreen(args->bloc) : nullptr;
    });

    bindSettingsScreens(screens);

    // Board configuration: the summary owns the orchestrator; the screens
    // above it get it from their route and open nothing once it is gone.
    screens.insert(ControlBoardsConfigurationSummaryRoute::name, [](const PageRouteInfo &route) -> QWidget * {
        const auto *args = route.argsAs<ControlBoardsConfigurationSummaryRouteArgs>();
        return args ? new ControlBoardsConfigurationSummaryScreen(*args) : nullptr;
    });
    screens.insert(ControlBoardsConfigurationDiagnosticsRoute::name, [](const PageRouteInfo &route) -> QWidget * {
        const auto *args = route.argsAs<ControlBoardsConfigurationDiagnosticsRoute::Args>();
        return args && args->bloc ? new ControlBoardsConfigurationDiagnosticsScreen(args->bloc) : nullptr;
    });

    bindDiscoveryScreens(screens);

    // Saved board entries.
    const auto entries = [] { return serviceLocator().getShared<ControlBoardEntryService>(); };
    bindEntriesScreens(screens);

    // Saving, loading and the password of the connected board.
    screens.insert(ControlBoardsConfigurationSaveRoute::name, [](const PageRouteInfo &route) -> QWidget * {
        const auto *args = route.argsAs<ControlBoardsConfigurationSaveRoute::Args>();
        return args && args->bloc ? new ControlBoardsConfigurationSaveScreen(args->bloc) : nullptr;
    });
    screens.insert(ControlBoardsConfigurationLoadRoute::name, [entries](const PageRouteInfo &route) -> QWidget * {
        const auto *args = route.argsAs<ControlBoardsConfigurationLoadRouteArgs>();
        if (!args || !args->bloc)
            return nullptr;
        return new ControlBoardsConfigurationLoadScreen(
            args->bloc, args->boardId,
            {ControlBoardEntryPages(entries(), serviceLocator().getShared<UserService>()), entries(),
             serviceLocator().getShared<HexConfigurationCodec>()});
    });
    screens.insert(ControlBoardsConfigurationSetPasswordRoute::name, [](const PageRouteInfo &route) -> QWidget * {
        const auto *args = route.argsAs<ControlBoardsConfigurationSetPasswordRoute::Args>();
        return args && args->bloc ? new ControlBoardsConfigurationSetPasswordScreen(args->bloc) : nullptr;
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

    // The board editors work on the summary's orchestrator and the shared
    // codec; once the summary has gone they show the error page.
    const auto boardCodec = [] { return serviceLocator().getShared<HexConfigurationCodec>(); };
    screens.insert(
        ControlBoardsConfigurationParamsListRoute::name, [boardCodec](const PageRouteInfo &route) -> QWidget * {
            const auto *args = route.argsAs<ControlBoardsConfigurationParamsListRouteArgs>();
            return args && args->bloc
                       ? new ControlBoardsConfigurationParamsListScreen(args->params, args->bloc, boardCodec())
                       : nullptr;
        });
    screens.insert(
        ControlBoardsConfigurationParamsEditRoute::name, [boardCodec](const PageRouteInfo &route) -> QWidget * {
            const auto *args = route.argsAs<ControlBoardsConfigurationParamsEditRouteArgs>();
            return args && args->bloc
                       ? new ControlBoardsConfigurationParamsEditScreen(args->bloc, args->param, boardCodec())
                       : nullptr;
        });
    screens.insert(
        ControlBoardsConfigurationDipSwitchesRoute::name, [boardCodec](const PageRouteInfo &route) -> QWidget * {
            const auto *args = route.argsAs<ControlBoardsConfigurationDipSwitchesRouteArgs>();
            return args && args->bloc
                       ? new ControlBoardsConfigurationDipSwitchesScreen(args->dipSwitch, args->bloc, boardCodec())
                       : nullptr;
        });
    screens.insert(
        ControlBoardsConfigurationOutputsListRoute::name, [boardCodec](const PageRouteInfo &route) -> QWidget * {
            const auto *args = route.argsAs<ControlBoardsConfigurationOutputsListRouteArgs>();
            return args && args->bloc
                       ? new ControlBoardsConfigurationOutputsListScreen(args->output, args->bloc, boardCodec())
                       : nullptr;
        });
    screens.insert(
        ControlBoardsConfigurationOutputsEditRoute::name, [boardCodec](const PageRouteInfo &route) -> QWidget * {
            const auto *args = route.argsAs<ControlBoardsConfigurationOutputsEditRouteArgs>();
            return args && args->bloc ? new ControlBoardsConfigurationOutputsEditScreen(
                                            args->bloc, args->output, args->outputFunctionIndex, boardCodec())
                                      : nullptr;
        });
    screens.insert(ControlBoardsConfigurationAdvancedModeRoute::name,
                   [boardCodec](const PageRouteInfo &route) -> QWidget * {
                       const auto *args = route.argsAs<ControlBoardsConfigurationAdvancedModeRoute::Args>();
                       return args && args->bloc ? new ControlBoardsConfigurationAdvancedModeScreen(
                                                       args->bloc, new AdvancedModeCubit(boardCodec()))
                                                 : nullptr;
                   });
    return screens;
}

} // namespace kelvora
