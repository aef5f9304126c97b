#include "app/routing/memory_screens.h"

#include <memory>
#include <vector>

#include "app/routing/screen_binding.h"
#include "features/memories/presentation/screens/memories_detail_screen.h"
#include "features/memories/presentation/screens/memories_edit_screen.h"
#include "features/memories/presentation/screens/memories_list_screen.h"
#include "features/memories/saved_memories.h"
#include "features/memory_configuration/cubits/memory_configuration_cubits.h"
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

namespace {

template <class T> std::shared_ptr<T> registered()
{
    ServiceLocator &locator = serviceLocator();
    return locator.isRegistered<T>() ? locator.getShared<T>() : nullptr;
}

// The flows started by the operation choices, latest last, held weakly: a
// flow ends with its last screen, not with the bindings. A later route opens
// on the latest flow still open, the one below it once it has ended.
class OpenFlows final {
public:
    void add(const std::shared_ptr<MemoryConfigurationFlow> &flow)
    {
        std::erase_if(m_flows, [](const auto &open) { return open.expired(); });
        m_flows.push_back(flow);
    }
    std::shared_ptr<MemoryConfigurationFlow> latest()
    {
        for (; !m_flows.empty(); m_flows.pop_back()) {
            if (std::shared_ptr<MemoryConfigurationFlow> flow = m_flows.back().lock())
                return flow;
        }
        return nullptr;
    }

private:
    std::vector<std::weak_ptr<MemoryConfigurationFlow>> m_flows;
};

// Binds a later route of the flow: with no flow open it builds nothing.
template <class Args, class Build>
void bindFlowScreen(AppRouter::ScreenBindings &screens, const QString &routeName, std::shared_ptr<OpenFlows> flows,
                    Build build)
{
    bindScreenWithArgs<Args>(screens, routeName,
                             [flows = std::move(flows), build = std::move(build)](const Args &args) -> QWidget * {
                                 std::shared_ptr<MemoryConfigurationFlow> flow = flows->latest();
                                 return flow ? build(std::move(flow), args) : nullptr;
                             });
}

} // namespace

MemoryConfigurationFlow::Services registeredMemoryFlowServices()
{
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
            .document = locator.getShared<MemoryConfigurationDocument>(),
            .writes = registered<DeviceWriteJournal>(),
            .connectivity = nullptr};
}

void bindMemoryScreens(AppRouter::ScreenBindings &screens, std::function<MemoryConfigurationFlow::Services()> services,
                       MemoryConfigurationTimings timings)
{
    // Saved memories.
    const auto saved = [] {
        return SavedMemories(serviceLocator().getShared<MemoryService>(), serviceLocator().getShared<UserService>());
    };
    bindScreen(screens, MemoriesListRoute::name, [saved] { return new MemoriesListScreen(saved()); });
    bindScreenWithArgs<MemoriesDetailRouteArgs>(screens, MemoriesDetailRoute::name, [saved](const auto &args) {
        return new MemoriesDetailScreen(args.id, saved());
    });
    bindScreenWithArgs<MemoriesEditRouteArgs>(screens, MemoriesEditRoute::name, [saved](const auto &args) {
        return new MemoriesEditScreen(args.id, saved());
    });

    // The memory flow.
    const auto flows = std::make_shared<OpenFlows>();
    bindScreenWithArgs<MemoryConfigurationOperationChoiceRouteArgs>(
        screens, MemoryConfigurationOperationChoiceRoute::name,
        [flows, services = std::move(services), timings = std::move(timings)](const auto &args) {
            auto flow = std::make_shared<MemoryConfigurationFlow>(args.deviceId, args.connectionType, args.isConnected,
                                                                  services(), timings);
            flows->add(flow);
            return new MemoryConfigurationOperationChoiceScreen(std::move(flow));
        });
    bindFlowScreen<MemoryConfigurationInfoRoute::Args>(screens, MemoryConfigurationInfoRoute::name, flows,
                                                       [](std::shared_ptr<MemoryConfigurationFlow> flow, const auto &) {
                                                           return new MemoryConfigurationInfoScreen(std::move(flow));
                                                       });
    bindFlowScreen<MemoryConfigurationListRoute::Args>(
        screens, MemoryConfigurationListRoute::name, flows,
        [](std::shared_ptr<MemoryConfigurationFlow> flow, const auto &) {
            const MemoryConfigurationFlow::Services &use = flow->services();
            SavedMemories memories(use.memories, use.users);
            auto *cubit = new MemoryListCubit(use.document, use.memories);
            return new MemoryConfigurationListScreen(std::move(flow), std::move(memories), cubit);
        });
    bindFlowScreen<MemoryConfigurationRemotesAddRouteArgs>(
        screens, MemoryConfigurationRemotesAddRoute::name, flows,
        [](std::shared_ptr<MemoryConfigurationFlow> flow, const MemoryConfigurationRemotesAddRouteArgs &args) {
            const MemoryConfigurationFlow::Services &use = flow->services();
            auto *cubit = new RemotesAddCubit({use.document, use.remotes, use.remoteCodec});
            return new MemoryConfigurationRemotesAddScreen(std::move(flow), args.showImportButton, cubit);
        });
    bindFlowScreen<MemoryConfigurationRemotesSummaryRoute::Args>(
        screens, MemoryConfigurationRemotesSummaryRoute::name, flows,
        [](std::shared_ptr<MemoryConfigurationFlow> flow, const auto &) {
            return new MemoryConfigurationRemotesSummaryScreen(std::move(flow));
        });
    bindFlowScreen<MemoryConfigurationRemotesEditRouteArgs>(
        screens, MemoryConfigurationRemotesEditRoute::name, flows,
        [](std::shared_ptr<MemoryConfigurationFlow> flow, const MemoryConfigurationRemotesEditRouteArgs &args) {
            return new MemoryConfigurationRemotesEditScreen(std::move(flow), args.remote, args.position);
        });
    bindFlowScreen<MemoryConfigurationSetupRoute::Args>(
        screens, MemoryConfigurationSetupRoute::name, flows,
        [](std::shared_ptr<MemoryConfigurationFlow> flow, const auto &) {
            const MemoryConfigurationFlow::Services &use = flow->services();
            auto *cubit = new MemorySetupCubit(use.document, use.remotes);
            auto *types = new MemoryTypeSelectorCubit(use.memoryTypes);
            return new MemoryConfigurationSetupScreen(std::move(flow), cubit, types);
        });
    bindFlowScreen<MemoryConfigurationRemotesLinkVirtualRoute::Args>(
        screens, MemoryConfigurationRemotesLinkVirtualRoute::name, flows,
        [](std::shared_ptr<MemoryConfigurationFlow> flow, const auto &) {
            return new MemoryConfigurationRemotesLinkVirtualScreen(std::move(flow));
        });
    bindFlowScreen<MemoryConfigurationSummaryRoute::Args>(
        screens, MemoryConfigurationSummaryRoute::name, flows,
        [](std::shared_ptr<MemoryConfigurationFlow> flow, const auto &) {
            return new MemoryConfigurationSummaryScreen(std::move(flow));
        });
}

} // namespace kelvora
