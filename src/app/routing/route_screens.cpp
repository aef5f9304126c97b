#include "app/routing/route_screens.h"

#include "app/routing/memory_screens.h"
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

    bindMemoryScreens(screens);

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
