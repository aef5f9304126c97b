/*
 * Binds the firmware routes so their screens share one FirmwareFlow per board visit. Opening the
 * list always starts a new flow; every later screen asks for the flow of its route's board, which
 * reuses the most recent flow if it still lives and is for that board, and starts one otherwise.
 * The services callable runs once per flow started, and its firmware operations are what the flow
 * is built with.
 */
#include "app/routing/firmware_screens.h"

#include <memory>

#include "app/routing/screen_binding.h"
#include "features/firmware/firmware_flow.h"
#include "features/firmware/presentation/firmware_routes.h"
#include "features/firmware/presentation/screens/firmware_detail_screen.h"
#include "features/firmware/presentation/screens/firmware_download_screen.h"
#include "features/firmware/presentation/screens/firmware_list_screen.h"
#include "features/firmware/presentation/screens/firmware_sub_list_screen.h"
#include "features/firmware/presentation/screens/firmware_update_screen.h"
#include "features/firmware/presentation/screens/firmware_upload_screen.h"

namespace kelvora {

namespace {

// The visit the firmware screens share. Only its screens keep it: here it is
// known weakly, so a visit whose screens have all closed is gone.
class FirmwareVisits {
public:
    // Stored and called only when a flow starts.
    explicit FirmwareVisits(std::function<BoardScreenServices()> services) : m_services(std::move(services)) {}

    std::shared_ptr<FirmwareFlow> start(FirmwareBoard board)
    {
        // Services are asked here, so each flow gets what is registered at its own start.
        auto flow = std::make_shared<FirmwareFlow>(std::move(board), m_services().firmwareOperations());
        // Only the newest flow is remembered; starting one forgets the last, so an older visit
        // still on screen is no longer found by of.
        m_current = flow;
        return flow;
    }

    // A screen opened with no visit of its board open (a stack restored, or
    // a route pushed once the list had gone) starts one, as the list would.
    std::shared_ptr<FirmwareFlow> of(const FirmwareBoard &board)
    {
        // lock gives null once every screen holding the flow has closed.
        std::shared_ptr<FirmwareFlow> flow = m_current.lock();
        // Example: the list opens for board A, then a sub list arrives for board B; the boards
        // differ, so a new flow for B starts and becomes current, and a later A screen then starts
        // yet another A flow.
        return flow && flow->board() == board ? flow : start(board);
    }

private:
    std::function<BoardScreenServices()> m_services;
    std::weak_ptr<FirmwareFlow> m_current;
};

} // namespace

void bindFirmwareScreens(AppRouter::ScreenBindings &screens, std::function<BoardScreenServices()> services)
{
    // One instance is captured by all six bindings so they see the same current visit.
    auto visits = std::make_shared<FirmwareVisits>(std::move(services));
    bindScreenWithArgs<FirmwareListRouteArgs>(
        screens, FirmwareListRoute::name, [visits](const FirmwareListRouteArgs &args) {
            // The board is built from the route's connection type and device id; a fresh visit
            // starts even when one for the same board is open.
            return new FirmwareListScreen(visits->start({args.connectionType, args.deviceId}));
        });
    bindScreenWithArgs<FirmwareSubListRoute::Args>(
        screens, FirmwareSubListRoute::name, [visits](const FirmwareSubListRoute::Args &args) {
            return new FirmwareSubListScreen(args.value, visits->of(args.board));
        });
    bindScreenWithArgs<FirmwareDownloadRoute::Args>(
        screens, FirmwareDownloadRoute::name, [visits](const FirmwareDownloadRoute::Args &args) {
            return new FirmwareDownloadScreen(args.value, visits->of(args.board));
        });
    bindScreenWithArgs<FirmwareUploadRoute::Args>(
        screens, FirmwareUploadRoute::name, [visits](const FirmwareUploadRoute::Args &args) {
            return new FirmwareUploadScreen(args.value, visits->of(args.board));
        });
    bindScreenWithArgs<FirmwareDetailRoute::Args>(
        screens, FirmwareDetailRoute::name, [visits](const FirmwareDetailRoute::Args &args) {
            return new FirmwareDetailScreen(args.value, visits->of(args.board));
        });
    bindScreenWithArgs<FirmwareUpdateRoute::Args>(
        screens, FirmwareUpdateRoute::name,
        [visits](const FirmwareUpdateRoute::Args &args) { return new FirmwareUpdateScreen(visits->of(args.board)); });
}

} // namespace kelvora
