/*
 * Gathers the board services from the locator and binds the control-board configuration routes.
 * Each visit to the summary route creates a BoardConfigurationFlow and adds it to the shared
 * flows. Every other board route asks for the latest flow whose visit matches its arguments and
 * passes that flow to its screen, so the screens of one visit share one flow and its document. The
 * firmware routes are bound last, with the same services supplier.
 */
#include "app/routing/board_screens.h"

#include "app/routing/firmware_screens.h"
#include "app/routing/screen_binding.h"
#include "core/di/service_locator.h"
#include "core/platform/notification_plugin.h"
#include "features/control_boards_configuration/bloc/advanced_mode_cubit.h"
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
#include "features/firmware/utils/firmware_codec.h"
#include "models/entities/control_board_entry.h"
#include "services/app_service.h"
#include "services/bluetooth_service.h"
#include "services/control_board_entry_service.h"
#include "services/control_board_model_service.h"
#include "services/device_write_journal.h"
#include "services/firmware_service.h"
#include "services/gateway_service.h"
#include "services/mqtt_service.h"
#include "services/user_service.h"

namespace kelvora {

// The values are positional, so their order must match BoardScreenServices' members. Only a
// missing BuildConfig is handled here, by falling back to BuildVariant::current.
BoardScreenServices registeredBoardScreenServices()
{
    const std::shared_ptr<BuildConfig> build = registered<BuildConfig>();
    return {registered<BluetoothService>(),
            registered<MqttService>(),
            registered<ControlBoardModelService>(),
            registered<UserService>(),
            registered<GatewayService>(),
            registered<ControlBoardEntryService>(),
            registered<AppService>(),
            registered<FirmwareService>(),
            registered<FirmwareCodec>(),
            registered<NotificationPlugin>(),
            build ? build->variant : BuildVariant::current,
            registered<DeviceWriteJournal>()};
}

// services is a supplier called on each summary visit, so each flow gets the services as
// registered at that time.
void bindBoardScreens(AppRouter::ScreenBindings &screens, std::function<BoardScreenServices()> services,
                      std::shared_ptr<BoardConfigurationFlows> flows)
{
    using Flow = std::shared_ptr<BoardConfigurationFlow>;
    // A generic lambda that works with any route's arguments that carry a visit. It captures flows
    // by shared pointer, so the binding keeps the collection alive.
    const auto onBoard = [flows](const auto &args) {
        return flows->latest([&](const BoardConfigurationFlow &flow) { return flow.visit() == args.visit; });
    };
    // Each visit to the summary starts the board's flow; the screens it opens join it.
    bindScreenWithArgs<ControlBoardsConfigurationSummaryRouteArgs>(
        screens, ControlBoardsConfigurationSummaryRoute::name,
        [services, flows](const ControlBoardsConfigurationSummaryRouteArgs &args) {
            // With no board model, the flow gets no external code.
            auto flow = std::make_shared<BoardConfigurationFlow>(
                args.boardInfo, args.boardModel ? std::optional<QString>(args.boardModel->externalCode) : std::nullopt,
                args.connectionType, args.deviceId, services().configuration());
            // The flow is added before the screen is made, so routes opened from the summary can
            // find it by its visit.
            flows->add(flow);
            return new ControlBoardsConfigurationSummaryScreen(args, std::move(flow));
        });
    bindFlowScreen<ControlBoardsConfigurationDiagnosticsRoute::Args>(
        screens, ControlBoardsConfigurationDiagnosticsRoute::name, onBoard,
        [](const auto &, Flow flow) { return new ControlBoardsConfigurationDiagnosticsScreen(std::move(flow)); });

    // Saving, loading and the password of the connected board.
    bindFlowScreen<ControlBoardsConfigurationSaveRoute::Args>(
        screens, ControlBoardsConfigurationSaveRoute::name, onBoard,
        [](const auto &, Flow flow) { return new ControlBoardsConfigurationSaveScreen(std::move(flow)); });
    bindFlowScreen<ControlBoardsConfigurationLoadRouteArgs>(
        screens, ControlBoardsConfigurationLoadRoute::name, onBoard, [](const auto &args, Flow flow) {
            // The load screen's page source and its lookup by id both use the entries service held
            // by the flow.
            const BoardConfigurationFlow::Services &s = flow->services();
            ControlBoardsConfigurationLoadScreen::Services load{
                ControlBoardEntryPages(s.entries, s.users),
                [entries = s.entries](qint64 id) { return entries->findOne(id); }};
            return new ControlBoardsConfigurationLoadScreen(std::move(flow), args.boardId, std::move(load));
        });
    bindFlowScreen<ControlBoardsConfigurationSetPasswordRoute::Args>(
        screens, ControlBoardsConfigurationSetPasswordRoute::name, onBoard,
        [](const auto &, Flow flow) { return new ControlBoardsConfigurationSetPasswordScreen(std::move(flow)); });

    // The board's value editors.
    bindFlowScreen<ControlBoardsConfigurationParamsListRouteArgs>(
        screens, ControlBoardsConfigurationParamsListRoute::name, onBoard, [](const auto &args, Flow flow) {
            return new ControlBoardsConfigurationParamsListScreen(args.params, std::move(flow));
        });
    bindFlowScreen<ControlBoardsConfigurationParamsEditRouteArgs>(
        screens, ControlBoardsConfigurationParamsEditRoute::name, onBoard, [](const auto &args, Flow flow) {
            return new ControlBoardsConfigurationParamsEditScreen(std::move(flow), args.param);
        });
    bindFlowScreen<ControlBoardsConfigurationDipSwitchesRouteArgs>(
        screens, ControlBoardsConfigurationDipSwitchesRoute::name, onBoard, [](const auto &args, Flow flow) {
            return new ControlBoardsConfigurationDipSwitchesScreen(args.dipSwitch, std::move(flow));
        });
    bindFlowScreen<ControlBoardsConfigurationOutputsListRouteArgs>(
        screens, ControlBoardsConfigurationOutputsListRoute::name, onBoard, [](const auto &args, Flow flow) {
            return new ControlBoardsConfigurationOutputsListScreen(args.output, std::move(flow));
        });
    bindFlowScreen<ControlBoardsConfigurationOutputsEditRouteArgs>(
        screens, ControlBoardsConfigurationOutputsEditRoute::name, onBoard, [](const auto &args, Flow flow) {
            return new ControlBoardsConfigurationOutputsEditScreen(std::move(flow), args.output,
                                                                   args.outputFunctionIndex);
        });
    bindFlowScreen<ControlBoardsConfigurationAdvancedModeRoute::Args>(
        screens, ControlBoardsConfigurationAdvancedModeRoute::name, onBoard, [](const auto &, Flow flow) {
            // The cubit is built over the flow's document, so advanced edits work on the same
            // document as the other screens of that visit.
            auto *cubit = new AdvancedModeCubit(flow->document());
            return new ControlBoardsConfigurationAdvancedModeScreen(std::move(flow), cubit);
        });

    // Firmware screens receive the supplier but not the flows collection.
    bindFirmwareScreens(screens, services);
}

} // namespace kelvora
