#pragma once

#include <functional>
#include <memory>

#include "app/routing/open_flows.h"
#include "core/config/build_variant.h"
#include "core/routing/app_router.h"
#include "features/control_boards_configuration/bloc/board_configuration_orchestrator_bloc.h"
#include "features/control_boards_configuration/board_configuration_flow.h"
#include "features/firmware/bloc/firmware_orchestrator_bloc.h"

namespace kelvora {

// What the screens of a connected board (its configuration and its
// firmware) are built with.
struct BoardScreenServices {
    std::shared_ptr<BluetoothService> bluetooth;
    std::shared_ptr<MqttService> mqtt;
    std::shared_ptr<ControlBoardModelService> models;
    std::shared_ptr<UserService> users;
    std::shared_ptr<GatewayService> gateways;
    std::shared_ptr<ControlBoardEntryService> entries;
    std::shared_ptr<AppService> app;
    std::shared_ptr<FirmwareService> firmware;
    std::shared_ptr<FirmwareCodec> firmwareCodec;
    // Tells the outcome of a firmware upload that outlives its screens; may be none.
    std::shared_ptr<NotificationPlugin> notifier;
    BuildVariant variant = BuildVariant::current;
    // Notes the writes to the board while they run; may be none.
    std::shared_ptr<DeviceWriteJournal> writes;

    // The block a visit edits is no service: each flow makes its own.
    BoardConfigurationOrchestratorBloc::Services configuration() const
    {
        return {bluetooth, mqtt, models, users, gateways, entries, app, nullptr, variant, writes};
    }
    FirmwareOrchestratorBloc::Services firmwareOperations() const
    {
        return {bluetooth, mqtt, firmware, firmwareCodec, notifier, writes};
    }
};

// The application's own, from its container; a service it does not hold is none.
BoardScreenServices registeredBoardScreenServices();

// The board configuration flows whose screens are open. Each visit to the
// summary starts one; a later board screen opens only on the live flow of
// the visit its route names.
using BoardConfigurationFlows = OpenFlows<BoardConfigurationFlow>;

// Binds the board configuration and firmware routes. services is asked each
// time one of their first screens opens, so what a flow gets is what is
// registered then.
void bindBoardScreens(AppRouter::ScreenBindings &screens, std::function<BoardScreenServices()> services,
                      std::shared_ptr<BoardConfigurationFlows> flows = std::make_shared<BoardConfigurationFlows>());

} // namespace kelvora
