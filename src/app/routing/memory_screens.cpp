/*
 * Binds the saved-memory screens and the memory configuration flow's screens. Each saved-memory
 * screen gets a fresh SavedMemories over the memory and user services. The operation choice route
 * starts a flow, lists it weakly among the open flows and hands it to its screen; every other flow
 * route finds the newest open flow of the visit it names and builds its screen, and any cubits,
 * from that flow's document and services. With no such flow the route builds nothing.
 */
#include "app/routing/memory_screens.h"

#include "app/routing/open_flows.h"

#include <memory>
#include <vector>

#include "app/routing/screen_binding.h"
#include "features/memories/presentation/screens/memories_detail_screen.h"
#include "features/memories/presentation/screens/memories_edit_screen.h"
#include "features/memories/presentation/screens/memories_list_screen.h"
#include "features/memories/saved_memories.h"
#include "features/memory_configuration/bloc/memory_configuration_cubits.h"
#include "features/memory_configuration/memory_configuration_document.h"
#include "features/memory_configuration/presentation/memory_configuration_routes.h"
#include "features/memory_configuration/presentation/screens/memory_configuration_info_screen.h"
#include "features/memory_configuration/presentation/screens/memory_configuration_list_screen.h"
#include "features/memory_configuration/presentation/screens/memory_configuration_operation_choice_screen.h"
#include "features/memory_configuration/presentation/screens/memory_configuration_remotes_add_screen.h"
#include "features/memory_configuration/presentation/screens/memory_configuration_remotes_edit_screen.h"
#include "features/memory_configuration/presentation/screens/memory_configuration_remotes_link_virtual_screen.h"
#include "features/memory_configuration/presentation/screens/memory_configuration_remotes_summary_screen.h"
#include "features/memory_configuration/presentation/screens/memory_configuration_setup_screen.h"
#include "features/memory_configuration/presentation/screens/memory_configuration_summary_screen.h"
#include "features/memory_configuration/utils/memory_codec.h"
#include "features/memory_configuration/utils/remote_codec.h"
#include "services/bluetooth_service.h"
#include "services/device_write_journal.h"
#include "services/memory_service.h"
#include "services/memory_type_service.h"
#include "services/mqtt_service.h"
#include "services/remote_service.h"
#include "services/settings_service.h"
#include "services/user_service.h"

namespace kelvora {

// Bluetooth and the write journal come through registered, the rest through getShared;
// connectivity is always null here. The designated initializers must keep the member order of
// Services.
MemoryConfigurationFlow::Services registeredMemoryFlowServices()
{
    // One locator reference serves every lookup below.
    ServiceLocator &locator = serviceLocator();
    return {.bluetooth = registered<BluetoothService>(),
            .mqtt = locator.getShared<MqttService>(),
            .memories = locator.getShared<MemoryService>(),
            .memoryTypes = locator.getShared<MemoryTypeService>(),
            .remotes = locator.getShared<RemoteService>(),
            .settings = locator.getShared<SettingsService>(),
            .users = locator.getShared<UserService>(),
            .memoryCodec = locator.getShared<MemoryCodec>(),
            .remoteCodec = locator.getShared<RemoteCodec>(),
            .writes = registered<DeviceWriteJournal>(),
            .connectivity = nullptr};
}

void bindMemoryScreens(AppRouter::ScreenBindings &screens, std::function<MemoryConfigurationFlow::Services()> services,
                       MemoryConfigurationTimings timings)
{
    // Saved memories.
    const auto saved = [] {
        // Runs each time a saved-memory screen opens, so both services are fetched then.
        return SavedMemories(serviceLocator().getShared<MemoryService>(), serviceLocator().getShared<UserService>());
    };
    // The list needs no id; detail and edit take theirs from the route.
    bindScreen(screens, MemoriesListRoute::name, [saved] { return new MemoriesListScreen(saved()); });
    bindScreenWithArgs<MemoriesDetailRouteArgs>(screens, MemoriesDetailRoute::name, [saved](const auto &args) {
        return new MemoriesDetailScreen(args.id, saved());
    });
    bindScreenWithArgs<MemoriesEditRouteArgs>(screens, MemoriesEditRoute::name, [saved](const auto &args) {
        return new MemoriesEditScreen(args.id, saved());
    });

    // The memory flow.
    const auto flows = std::make_shared<OpenFlows<MemoryConfigurationFlow>>();
    // A later screen joins the visit its route names, and no other.
    const auto ofVisit = [flows](const auto &args) {
        // Searches newest to oldest and returns the first live flow with the route's visit.
        // Example: visits 1 and 2 are open and a route names 1; it gets flow 1 though 2 is newer.
        // No match gives null, and bindFlowScreen then throws. args is captured by reference only
        // for this immediate search.
        return flows->latest([&](const MemoryConfigurationFlow &flow) { return flow.visit() == args.visit; });
    };
    bindScreenWithArgs<MemoryConfigurationOperationChoiceRouteArgs>(
        screens, MemoryConfigurationOperationChoiceRoute::name,
        [flows, services = std::move(services), timings = std::move(timings)](const auto &args) {
            auto flow = std::make_shared<MemoryConfigurationFlow>(args.deviceId, args.connectionType, args.isConnected,
                                                                  services(), timings);
            // add also drops flows whose screens have all closed, so the list does not grow with
            // past visits.
            flows->add(flow);
            // The resume request exists only when the route asks for it, carrying the memory id of
            // the write.
            std::optional<MemoryConfigurationOperationChoiceScreen::CutShortWrite> resume;
            if (args.resumeWrite)
                resume = MemoryConfigurationOperationChoiceScreen::CutShortWrite{args.memoryId};
            // The screen takes the flow; the open flows hold it only weakly, so it lives as long
            // as the screens built on it.
            return new MemoryConfigurationOperationChoiceScreen(std::move(flow), std::move(resume));
        });
    bindFlowScreen<MemoryConfigurationInfoRoute::Args>(screens, MemoryConfigurationInfoRoute::name, ofVisit,
                                                       [](const auto &, std::shared_ptr<MemoryConfigurationFlow> flow) {
                                                           return new MemoryConfigurationInfoScreen(std::move(flow));
                                                       });
    bindFlowScreen<MemoryConfigurationListRoute::Args>(
        screens, MemoryConfigurationListRoute::name, ofVisit,
        [](const auto &, std::shared_ptr<MemoryConfigurationFlow> flow) {
            // use refers into the flow, and it and the flow's document are read before the flow is
            // moved into the screen.
            const MemoryConfigurationFlow::Services &use = flow->services();
            SavedMemories memories(use.memories, use.users);
            // The cubit is made here over the flow's document and handed to the screen with the
            // saved memories.
            auto *cubit = new MemoryListCubit(flow->document(), use.memories);
            return new MemoryConfigurationListScreen(std::move(flow), std::move(memories), cubit);
        });
    bindFlowScreen<MemoryConfigurationRemotesAddRouteArgs>(
        screens, MemoryConfigurationRemotesAddRoute::name, ofVisit,
        [](const MemoryConfigurationRemotesAddRouteArgs &args, std::shared_ptr<MemoryConfigurationFlow> flow) {
            const MemoryConfigurationFlow::Services &use = flow->services();
            // The cubit gets the document, the remote service and the remote codec in one braced
            // set; the import button shows as the route says.
            auto *cubit = new RemotesAddCubit({flow->document(), use.remotes, use.remoteCodec});
            return new MemoryConfigurationRemotesAddScreen(std::move(flow), args.showImportButton, cubit);
        });
    bindFlowScreen<MemoryConfigurationRemotesSummaryRoute::Args>(
        screens, MemoryConfigurationRemotesSummaryRoute::name, ofVisit,
        [](const auto &, std::shared_ptr<MemoryConfigurationFlow> flow) {
            return new MemoryConfigurationRemotesSummaryScreen(std::move(flow));
        });
    bindFlowScreen<MemoryConfigurationRemotesEditRouteArgs>(
        screens, MemoryConfigurationRemotesEditRoute::name, ofVisit,
        [](const MemoryConfigurationRemotesEditRouteArgs &args, std::shared_ptr<MemoryConfigurationFlow> flow) {
            // The remote and its position come from the route.
            return new MemoryConfigurationRemotesEditScreen(std::move(flow), args.remote, args.position);
        });
    bindFlowScreen<MemoryConfigurationSetupRoute::Args>(
        screens, MemoryConfigurationSetupRoute::name, ofVisit,
        [](const auto &, std::shared_ptr<MemoryConfigurationFlow> flow) {
            const MemoryConfigurationFlow::Services &use = flow->services();
            // The setup screen gets two cubits: one over the document and remotes, one choosing
            // among the memory types.
            auto *cubit = new MemorySetupCubit(flow->document(), use.remotes);
            auto *types = new MemoryTypeSelectorCubit(use.memoryTypes);
            return new MemoryConfigurationSetupScreen(std::move(flow), cubit, types);
        });
    bindFlowScreen<MemoryConfigurationRemotesLinkVirtualRoute::Args>(
        screens, MemoryConfigurationRemotesLinkVirtualRoute::name, ofVisit,
        [](const auto &, std::shared_ptr<MemoryConfigurationFlow> flow) {
            return new MemoryConfigurationRemotesLinkVirtualScreen(std::move(flow));
        });
    bindFlowScreen<MemoryConfigurationSummaryRoute::Args>(
        screens, MemoryConfigurationSummaryRoute::name, ofVisit,
        [](const auto &, std::shared_ptr<MemoryConfigurationFlow> flow) {
            return new MemoryConfigurationSummaryScreen(std::move(flow));
        });
}

} // namespace kelvora
