#include "app/routing/route_screens.h"

#include "core/di/service_locator.h"
#include "core/presentation/screens/email_sent_screen.h"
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
#include "features/control_boards_configuration/presentation/screens/control_boards_configuration_outputs_edit_screen.h"
#include "features/control_boards_configuration/presentation/screens/control_boards_configuration_outputs_list_screen.h"
#include "features/control_boards_configuration/presentation/screens/control_boards_configuration_params_edit_screen.h"
#include "features/control_boards_configuration/presentation/screens/control_boards_configuration_params_list_screen.h"
#include "features/control_boards_configuration/presentation/screens/control_boards_configuration_summary_screen.h"
#include "features/control_boards_configuration/utils/hex_configuration_codec.h"
#include "features/home/presentation/screens/home_screen.h"
#include "features/settings/cubits/locale_cubit.h"
#include "features/settings/presentation/screens/locale_screen.h"
#include "features/sync/presentation/screens/sync_screen.h"
#include "services/app_service.h"
#include "services/auth_service.h"
#include "services/bluetooth_service.h"
#include "services/sync_service.h"
#include "services/locale_service.h"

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
        return new HomeScreen({}, [] {
            return serviceLocator().isRegistered<BluetoothService>() &&
                   serviceLocator().get<BluetoothService>().isBluetoothAvailable();
        });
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
