#include "app/routing/board_screens.h"

#include "app/routing/firmware_screens.h"
#include "core/di/service_locator.h"
#include "core/platform/notification_plugin.h"
#include "features/control_boards_configuration/cubit/advanced_mode_cubit.h"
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
#include "features/control_boards_configuration/utils/board_configuration_document.h"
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

namespace {
// A service the container does not hold stays none: a screen that never uses
// it still opens, as it did when it looked the service up itself.
template <class T> std::shared_ptr<T> registered()
{
    ServiceLocator &locator = serviceLocator();
    return locator.isRegistered<T>() ? locator.getShared<T>() : nullptr;
}
} // namespace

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
            registered<BoardConfigurationDocument>(),
            build ? build->variant : BuildVariant::current,
            registered<DeviceWriteJournal>()};
}

void bindBoardScreens(AppRouter::ScreenBindings &screens, std::function<BoardScreenServices()> services)
{
    // Board configuration: the summary owns the orchestrator; the screens
    // above it get it from their route and open nothing once it is gone.
    screens.insert(ControlBoardsConfigurationSummaryRoute::name, [services](const PageRouteInfo &route) -> QWidget * {
        const auto *args = route.argsAs<ControlBoardsConfigurationSummaryRouteArgs>();
        if (!args)
            return nullptr;
        auto *bloc = new BoardConfigurationOrchestratorBloc(
            args->boardInfo, args->boardModel ? std::optional<QString>(args->boardModel->externalCode) : std::nullopt,
            args->connectionType, args->deviceId, services().configuration());
        return new ControlBoardsConfigurationSummaryScreen(*args, bloc);
    });
    screens.insert(ControlBoardsConfigurationDiagnosticsRoute::name, [](const PageRouteInfo &route) -> QWidget * {
        const auto *args = route.argsAs<ControlBoardsConfigurationDiagnosticsRoute::Args>();
        return args && args->bloc ? new ControlBoardsConfigurationDiagnosticsScreen(args->bloc) : nullptr;
    });

    // Saving, loading and the password of the connected board.
    screens.insert(ControlBoardsConfigurationSaveRoute::name, [](const PageRouteInfo &route) -> QWidget * {
        const auto *args = route.argsAs<ControlBoardsConfigurationSaveRoute::Args>();
        return args && args->bloc ? new ControlBoardsConfigurationSaveScreen(args->bloc) : nullptr;
    });
    screens.insert(ControlBoardsConfigurationLoadRoute::name, [services](const PageRouteInfo &route) -> QWidget * {
        const auto *args = route.argsAs<ControlBoardsConfigurationLoadRouteArgs>();
        if (!args || !args->bloc)
            return nullptr;
        const BoardScreenServices s = services();
        return new ControlBoardsConfigurationLoadScreen(
            args->bloc, args->boardId,
            {ControlBoardEntryPages(s.entries, s.users),
             [entries = s.entries](qint64 id) { return entries->findOne(id); }, s.document});
    });
    screens.insert(ControlBoardsConfigurationSetPasswordRoute::name, [](const PageRouteInfo &route) -> QWidget * {
        const auto *args = route.argsAs<ControlBoardsConfigurationSetPasswordRoute::Args>();
        return args && args->bloc ? new ControlBoardsConfigurationSetPasswordScreen(args->bloc) : nullptr;
    });

    // The board editors work on the summary's orchestrator and the
    // configuration document; once the summary has gone they show the error page.
    const auto document = [services] { return services().document; };
    screens.insert(ControlBoardsConfigurationParamsListRoute::name,
                   [document](const PageRouteInfo &route) -> QWidget * {
                       const auto *args = route.argsAs<ControlBoardsConfigurationParamsListRouteArgs>();
                       return args && args->bloc
                                  ? new ControlBoardsConfigurationParamsListScreen(args->params, args->bloc, document())
                                  : nullptr;
                   });
    screens.insert(ControlBoardsConfigurationParamsEditRoute::name,
                   [document](const PageRouteInfo &route) -> QWidget * {
                       const auto *args = route.argsAs<ControlBoardsConfigurationParamsEditRouteArgs>();
                       return args && args->bloc
                                  ? new ControlBoardsConfigurationParamsEditScreen(args->bloc, args->param, document())
                                  : nullptr;
                   });
    screens.insert(
        ControlBoardsConfigurationDipSwitchesRoute::name, [document](const PageRouteInfo &route) -> QWidget * {
            const auto *args = route.argsAs<ControlBoardsConfigurationDipSwitchesRouteArgs>();
            return args && args->bloc
                       ? new ControlBoardsConfigurationDipSwitchesScreen(args->dipSwitch, args->bloc, document())
                       : nullptr;
        });
    screens.insert(
        ControlBoardsConfigurationOutputsListRoute::name, [document](const PageRouteInfo &route) -> QWidget * {
            const auto *args = route.argsAs<ControlBoardsConfigurationOutputsListRouteArgs>();
            return args && args->bloc
                       ? new ControlBoardsConfigurationOutputsListScreen(args->output, args->bloc, document())
                       : nullptr;
        });
    screens.insert(ControlBoardsConfigurationOutputsEditRoute::name,
                   [document](const PageRouteInfo &route) -> QWidget * {
                       const auto *args = route.argsAs<ControlBoardsConfigurationOutputsEditRouteArgs>();
                       return args && args->bloc ? new ControlBoardsConfigurationOutputsEditScreen(
                                                       args->bloc, args->output, args->outputFunctionIndex, document())
                                                 : nullptr;
                   });
    screens.insert(
        ControlBoardsConfigurationAdvancedModeRoute::name, [document](const PageRouteInfo &route) -> QWidget * {
            const auto *args = route.argsAs<ControlBoardsConfigurationAdvancedModeRoute::Args>();
            return args && args->bloc
                       ? new ControlBoardsConfigurationAdvancedModeScreen(args->bloc, new AdvancedModeCubit(document()))
                       : nullptr;
        });

    bindFirmwareScreens(screens, services);
}

} // namespace kelvora
