/*
 * Maps three route names to factories that build their screens. Service calls are deferred: each
 * lambda reaches the service locator only when the screen invokes it, not when the binding is
 * made.
 */
#include "core/routing/route_screens.h"

#include "core/di/service_locator.h"
#include "features/home/presentation/screens/home_screen.h"
#include "features/settings/presentation/screens/locale_screen.h"
#include "features/sync/presentation/screens/sync_screen.h"
#include "services/bluetooth_service.h"
#include "services/sync_service.h"

namespace kelvora {

AppRouter::ScreenBindings boundScreens()
{
    AppRouter::ScreenBindings screens;
    screens.insert(LocaleRoute::name, [](const PageRouteInfo &) { return new LocaleScreen; });
    screens.insert(SyncRoute::name, [](const PageRouteInfo &) {
        return new SyncScreen([] { return serviceLocator().get<SyncService>().syncAll(); }, {});
    });
    screens.insert(HomeRoute::name, [](const PageRouteInfo &) {
        // Bluetooth counts as available only when a BluetoothService is registered, so the check
        // gives false instead of asking for a missing service.
        return new HomeScreen({}, [] {
            return serviceLocator().isRegistered<BluetoothService>() &&
                   serviceLocator().get<BluetoothService>().isBluetoothAvailable();
        });
    });
    return screens;
}

} // namespace kelvora
