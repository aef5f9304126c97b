#pragma once

#include "features/control_boards_connection/presentation/control_boards_connection_routes.h"
#include "features/control_boards_discovery/internet_discovery_utils.h"
#include "models/bluetooth/custom_bluetooth_device.h"
#include "models/entities/gateway_simple.h"

namespace kelvora {

// The connection screen for a board found over Bluetooth; once connected it
// gives way to the board's configuration summary.
ControlBoardsConnectionRoute connectionRouteFor(const CustomBluetoothDevice &device);
// The same for the board behind a gateway, from what its probe found.
ControlBoardsConnectionRoute connectionRouteFor(const GatewaySimple &gateway, const GatewayProbe &probe);

} // namespace kelvora
