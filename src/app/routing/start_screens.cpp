#include "app/routing/screen_binding.h"
#include "core/presentation/screens/splash.h"
#include "features/home/presentation/screens/home_screen.h"
#include "features/sync/presentation/screens/sync_screen.h"
#include "services/bluetooth_service.h"
#include "services/sync_service.h"

namespace kelvora {

// Where a session starts: the waiting screen, the synchronisation, home.
void bindStartScreens(AppRouter::ScreenBindings &screens)
{
    bindScreen(screens, SplashRoute::name, [] { return new SplashScreen; });
    bindScreen(screens, SyncRoute::name,
               [] { return new SyncScreen([] { return serviceLocator().get<SyncService>().syncAll(); }, {}); });
    bindScreen(screens, HomeRoute::name, [] {
        // Without a Bluetooth service (no adapter) the board search says so.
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
}

} // namespace kelvora
