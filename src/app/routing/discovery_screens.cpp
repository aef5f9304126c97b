/*
 * Binds the four routes for finding and connecting to a board, each to a factory that fetches its
 * services from the container only when the route opens, so every screen is built with what is
 * registered at that moment. The Bluetooth search screen gets Bluetooth alone, the completed
 * search gets only the devices its route carries, the internet search gets a gateway lookup and a
 * helper over MQTT and models, and the connection screen gets its route's arguments with the user,
 * Bluetooth and MQTT services.
 */
#include "app/routing/screen_binding.h"
#include "features/control_boards_connection/presentation/screens/control_boards_connection_screen.h"
#include "features/control_boards_discovery/internet_discovery_utils.h"
#include "features/control_boards_discovery/presentation/control_boards_discovery_routes.h"
#include "features/control_boards_discovery/presentation/screens/control_boards_discovery_bluetooth_completed_screen.h"
#include "features/control_boards_discovery/presentation/screens/control_boards_discovery_bluetooth_screen.h"
#include "features/control_boards_discovery/presentation/screens/control_boards_discovery_internet_screen.h"
#include "services/bluetooth_service.h"
#include "services/control_board_model_service.h"
#include "services/gateway_service.h"
#include "services/mqtt_service.h"
#include "services/user_service.h"

namespace kelvora {

// Finding a board, over Bluetooth or through a gateway, and connecting to it.
void bindDiscoveryScreens(AppRouter::ScreenBindings &screens)
{
    bindScreen(screens, ControlBoardsDiscoveryBluetoothRoute::name, [] {
        return new ControlBoardsDiscoveryBluetoothScreen(serviceLocator().getShared<BluetoothService>());
    });
    // The completed screen is built from the route's devices alone and uses no service.
    bindScreenWithArgs<ControlBoardsDiscoveryBluetoothCompletedRouteArgs>(
        screens, ControlBoardsDiscoveryBluetoothCompletedRoute::name,
        [](const ControlBoardsDiscoveryBluetoothCompletedRouteArgs &args) {
            return new ControlBoardsDiscoveryBluetoothCompletedScreen(args.devices);
        });
    bindScreen(screens, ControlBoardsDiscoveryInternetRoute::name, [] {
        return new ControlBoardsDiscoveryInternetScreen(
            [gateways = serviceLocator().getShared<GatewayService>()](FindAllRequest request) {
                return gateways->findAll(std::move(request));
            },
            std::make_shared<InternetDiscoveryUtils>(serviceLocator().getShared<MqttService>(),
                                                     serviceLocator().getShared<ControlBoardModelService>()));
    });
    bindScreenWithArgs<ControlBoardsConnectionRouteArgs>(
        screens, ControlBoardsConnectionRoute::name, [](const ControlBoardsConnectionRouteArgs &args) {
            // The three services are passed in the order user, Bluetooth, MQTT.
            return new ControlBoardsConnectionScreen(args, {serviceLocator().getShared<UserService>(),
                                                            serviceLocator().getShared<BluetoothService>(),
                                                            serviceLocator().getShared<MqttService>()});
        });
}

} // namespace kelvora
