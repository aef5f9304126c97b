/*
 * Builds connection routes for a board found over Bluetooth or behind a gateway. Both overloads
 * pass a callback, made by openSummary, that replaces the connection page with the configuration
 * summary. The callback carries the board info, model, id, connection type and status bytes
 * captured when the route was built.
 */
#include "features/control_boards_discovery/presentation/discovery_navigation.h"

#include "core/routing/app_router.h"
#include "features/control_boards_configuration/presentation/control_boards_configuration_routes.h"
#include "features/control_boards_discovery/presentation/widgets/device_card.h"

namespace kelvora {

namespace {
ControlBoardsConnectionRouteArgs::OnConnected openSummary(std::optional<ControlBoardInfo> boardInfo,
                                                          std::optional<ControlBoardModel> boardModel, QString deviceId,
                                                          ConnectionType connectionType, Eeprom eeprom)
{
    // Everything is captured by value, so the callback keeps working after the discovery data it
    // came from is gone.
    return [boardInfo = std::move(boardInfo), boardModel = std::move(boardModel), deviceId = std::move(deviceId),
            connectionType, eeprom = std::move(eeprom)](QWidget *context) {
        // If no router is found for the context, nothing happens.
        if (AppRouter *router = AppRouter::of(context))
            router->replace(
                ControlBoardsConfigurationSummaryRoute(boardInfo, boardModel, deviceId, connectionType, eeprom));
    };
}
} // namespace

ControlBoardsConnectionRoute connectionRouteFor(const CustomBluetoothDevice &device)
{
    // Over Bluetooth, a board counts as connected when its info was read.
    return ControlBoardsConnectionRoute(
        ConnectionType::bluetooth, device.id, DeviceCard::modelName(device), device.boardInfo.has_value(),
        openSummary(device.boardInfo, device.boardModel, device.id, ConnectionType::bluetooth, device.eeprom));
}

ControlBoardsConnectionRoute connectionRouteFor(const GatewaySimple &gateway, const GatewayProbe &probe)
{
    // A probe without status bytes, such as the empty one a failed probe gives, falls back to a
    // default Eeprom. The name shown comes from the gateway's record.
    const Eeprom eeprom = probe.eeprom.value_or(Eeprom());
    return ControlBoardsConnectionRoute(
        ConnectionType::internet, gateway.id, gateway.controlBoardModel.name, eeprom.isBoardConnected(),
        openSummary(probe.boardInfo, probe.boardModel, gateway.id, ConnectionType::internet, eeprom));
}

} // namespace kelvora
