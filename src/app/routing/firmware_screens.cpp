#include "app/routing/firmware_screens.h"

#include <memory>

#include "app/routing/open_flows.h"
#include "features/firmware/firmware_flow.h"
#include "features/firmware/presentation/firmware_routes.h"
#include "features/firmware/presentation/screens/firmware_detail_screen.h"
#include "features/firmware/presentation/screens/firmware_download_screen.h"
#include "features/firmware/presentation/screens/firmware_list_screen.h"
#include "features/firmware/presentation/screens/firmware_sub_list_screen.h"
#include "features/firmware/presentation/screens/firmware_update_screen.h"
#include "features/firmware/presentation/screens/firmware_upload_screen.h"

namespace kelvora {

void bindFirmwareScreens(AppRouter::ScreenBindings &screens, std::function<BoardScreenServices()> services)
{
    // A visit the firmware screens share, started by the list. A later
    // screen opened with no visit of its board open (a stack restored, or a
    // route pushed once the list had gone) starts one, as the list would.
    const auto visits = std::make_shared<OpenFlows<FirmwareFlow>>();
    const auto start = [visits, services = std::move(services)](FirmwareBoard board) {
        auto flow = std::make_shared<FirmwareFlow>(std::move(board), services().firmwareOperations());
        visits->add(flow);
        return flow;
    };
    const auto of = [visits, start](const auto &args) {
        std::shared_ptr<FirmwareFlow> flow =
            visits->latest([&](const FirmwareFlow &visit) { return visit.board() == args.board; });
        return flow ? flow : start(args.board);
    };
    bindScreenWithArgs<FirmwareListRouteArgs>(
        screens, FirmwareListRoute::name, [start](const FirmwareListRouteArgs &args) {
            return new FirmwareListScreen(start({args.connectionType, args.deviceId}));
        });
    bindFlowScreen<FirmwareSubListRoute::Args>(screens, FirmwareSubListRoute::name, of,
                                               [](const auto &args, std::shared_ptr<FirmwareFlow> flow) {
                                                   return new FirmwareSubListScreen(args.value, std::move(flow));
                                               });
    bindFlowScreen<FirmwareDownloadRoute::Args>(screens, FirmwareDownloadRoute::name, of,
                                                [](const auto &args, std::shared_ptr<FirmwareFlow> flow) {
                                                    return new FirmwareDownloadScreen(args.value, std::move(flow));
                                                });
    bindFlowScreen<FirmwareUploadRoute::Args>(screens, FirmwareUploadRoute::name, of,
                                              [](const auto &args, std::shared_ptr<FirmwareFlow> flow) {
                                                  return new FirmwareUploadScreen(args.value, std::move(flow));
                                              });
    bindFlowScreen<FirmwareDetailRoute::Args>(screens, FirmwareDetailRoute::name, of,
                                              [](const auto &args, std::shared_ptr<FirmwareFlow> flow) {
                                                  return new FirmwareDetailScreen(args.value, std::move(flow));
                                              });
    bindFlowScreen<FirmwareUpdateRoute::Args>(
        screens, FirmwareUpdateRoute::name, of,
        [](const auto &, std::shared_ptr<FirmwareFlow> flow) { return new FirmwareUpdateScreen(std::move(flow)); });
}

} // namespace kelvora
