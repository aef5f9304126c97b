#include "app/routing/route_screens.h"

#include "core/di/service_locator.h"
#include "core/presentation/screens/email_sent_screen.h"
#include "features/auth/presentation/screens/email_confirmed_screen.h"
#include "features/auth/presentation/screens/forgot_password_screen.h"
#include "features/auth/presentation/screens/login_screen.h"
#include "features/auth/presentation/screens/register_screen.h"
#include "features/auth/presentation/screens/reset_password_screen.h"
#include "features/auth/presentation/screens/welcome_screen.h"
#include "features/control_boards_configuration/presentation/control_boards_configuration_routes.h"
#include "features/control_boards_configuration/presentation/screens/control_boards_configuration_load_screen.h"
#include "features/control_boards_configuration/presentation/screens/control_boards_configuration_save_screen.h"
#include "features/control_boards_configuration/presentation/screens/control_boards_configuration_set_password_screen.h"
#include "features/control_boards_configuration/utils/hex_configuration_codec.h"
#include "features/control_boards_entries/presentation/screens/control_boards_entries_detail_screen.h"
#include "features/control_boards_entries/presentation/screens/control_boards_entries_edit_screen.h"
#include "features/control_boards_entries/presentation/screens/control_boards_entries_list_screen.h"
#include "features/home/presentation/screens/home_screen.h"
#include "features/settings/cubits/locale_cubit.h"
#include "features/settings/presentation/screens/locale_screen.h"
#include "features/sync/presentation/screens/sync_screen.h"
#include "services/app_service.h"
#include "services/auth_service.h"
#include "services/bluetooth_service.h"
#include "services/control_board_entry_service.h"
#include "services/locale_service.h"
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
        return new HomeScreen({}, [] {
            return serviceLocator().isRegistered<BluetoothService>() &&
                   serviceLocator().get<BluetoothService>().isBluetoothAvailable();
        });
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
    return screens;
}

} // namespace kelvora
