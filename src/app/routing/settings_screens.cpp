/*
 * Binds the settings routes to their screens. Each builder runs only when its route opens and
 * fetches its services from the container at that moment, so every opening gets a new screen wired
 * to the registrations then in force.
 */
#include "app/routing/screen_binding.h"
#include "core/presentation/screens/remote_button_association_screen.h"
#include "features/settings/bloc/locale_cubit.h"
#include "features/settings/presentation/screens/locale_screen.h"
#include "features/settings/presentation/screens/settings_account_screen.h"
#include "features/settings/presentation/screens/settings_remotes_configuration_screen.h"
#include "features/settings/presentation/screens/settings_screen.h"
#include "services/app_service.h"
#include "services/auth_service.h"
#include "services/locale_service.h"
#include "services/settings_service.h"
#include "services/user_service.h"

namespace kelvora {

// The settings menu and what it opens.
void bindSettingsScreens(AppRouter::ScreenBindings &screens)
{
    bindScreen(screens, SettingsRoute::name, [] {
        return new SettingsScreen(serviceLocator().getShared<AuthService>(), serviceLocator().getShared<AppService>());
    });
    bindScreen(screens, LocaleRoute::name,
               [] { return new LocaleScreen(new LocaleCubit(serviceLocator().getShared<LocaleService>())); });
    bindScreen(screens, SettingsRemotesConfigurationRoute::name, [] {
        // One settings service is fetched per opening and captured by both callbacks, so reading
        // and updating the remote defaults reach the same instance.
        const std::shared_ptr<SettingsService> settings = serviceLocator().getShared<SettingsService>();
        return new SettingsRemotesConfigurationScreen(
            {[settings] { return settings->getRemotesDefaultConfiguration(); },
             [settings](QMap<int, int> configuration) {
                 return settings->updateRemotesDefaultConfiguration(std::move(configuration));
             }});
    });
    // The button and channel numbers come only from the route's RemoteButtonAssociationRouteArgs
    // and are passed by value to the screen.
    bindScreenWithArgs<RemoteButtonAssociationRouteArgs>(
        screens, RemoteButtonAssociationRoute::name, [](const RemoteButtonAssociationRouteArgs &args) {
            return new RemoteButtonAssociationScreen(args.buttonNumber, args.channelNumber);
        });
    bindScreen(screens, SettingsAccountRoute::name, [] {
        return new SettingsAccountScreen(serviceLocator().getShared<UserService>(),
                                         serviceLocator().getShared<AuthService>(),
                                         serviceLocator().getShared<AppService>());
    });
}

} // namespace kelvora
