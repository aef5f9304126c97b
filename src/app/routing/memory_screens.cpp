#include "app/routing/memory_screens.h"

#include "core/di/service_locator.h"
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

SavedMemories savedMemories()
{
    ServiceLocator &locator = serviceLocator();
    return SavedMemories(locator.getShared<MemoryService>(), locator.getShared<UserService>());
}

std::shared_ptr<MemoryConfigurationDocument> memoryDocument()
{
    return serviceLocator().getShared<MemoryConfigurationDocument>();
}

MemoryConfigurationOrchestratorBloc::Services memoryOrchestratorServices()
{
    ServiceLocator &locator = serviceLocator();
    // A build without Bluetooth works through the relay only.
    std::shared_ptr<BluetoothService> bluetooth;
    if (locator.isRegistered<BluetoothService>())
        bluetooth = locator.getShared<BluetoothService>();
    return {std::move(bluetooth),
            locator.getShared<MqttService>(),
            locator.getShared<MemoryService>(),
            locator.getShared<RemoteService>(),
            locator.getShared<SettingsService>(),
            locator.getShared<UserService>(),
            locator.getShared<MemoryCodec>(),
            locator.getShared<RemoteCodec>(),
            memoryDocument(),
            locator.isRegistered<DeviceWriteJournal>() ? locator.getShared<DeviceWriteJournal>() : nullptr};
}

} // namespace

void bindMemoryScreens(AppRouter::ScreenBindings &screens)
{
    // Saved memories.
    screens.insert(MemoriesListRoute::name,
                   [](const PageRouteInfo &) { return new MemoriesListScreen(savedMemories()); });
    screens.insert(MemoriesDetailRoute::name, [](const PageRouteInfo &route) -> QWidget * {
        const auto *args = route.argsAs<MemoriesDetailRouteArgs>();
        return args ? new MemoriesDetailScreen(args->id, savedMemories()) : nullptr;
    });
    screens.insert(MemoriesEditRoute::name, [](const PageRouteInfo &route) -> QWidget * {
        const auto *args = route.argsAs<MemoriesEditRouteArgs>();
        return args ? new MemoriesEditScreen(args->id, savedMemories()) : nullptr;
    });

    // The memory flow: the operation choice owns the flow's orchestrator; the
    // screens after it get it in their routes and show the error page once
    // it is gone. Every screen of the flow edits the one document.
    screens.insert(MemoryConfigurationOperationChoiceRoute::name, [](const PageRouteInfo &route) -> QWidget * {
        const auto *args = route.argsAs<MemoryConfigurationOperationChoiceRouteArgs>();
        return args ? new MemoryConfigurationOperationChoiceScreen(args->deviceId, args->connectionType,
                                                                   args->isConnected, memoryDocument(),
                                                                   memoryOrchestratorServices())
                    : nullptr;
    });
    screens.insert(MemoryConfigurationInfoRoute::name, [](const PageRouteInfo &route) -> QWidget * {
        const auto *args = route.argsAs<MemoryConfigurationInfoRoute::Args>();
        return args && args->bloc ? new MemoryConfigurationInfoScreen(args->bloc, memoryDocument()) : nullptr;
    });
    screens.insert(MemoryConfigurationListRoute::name, [](const PageRouteInfo &route) -> QWidget * {
        const auto *args = route.argsAs<MemoryConfigurationListRoute::Args>();
        if (!args || !args->bloc)
            return nullptr;
        return new MemoryConfigurationListScreen(
            args->bloc, savedMemories(),
            new MemoryListCubit(memoryDocument(), serviceLocator().getShared<MemoryService>()));
    });
    screens.insert(MemoryConfigurationRemotesAddRoute::name, [](const PageRouteInfo &route) -> QWidget * {
        const auto *args = route.argsAs<MemoryConfigurationRemotesAddRouteArgs>();
        if (!args || !args->bloc)
            return nullptr;
        ServiceLocator &locator = serviceLocator();
        return new MemoryConfigurationRemotesAddScreen(
            args->bloc, args->showImportButton, memoryDocument(),
            new RemotesAddCubit(
                {memoryDocument(), locator.getShared<RemoteService>(), locator.getShared<RemoteCodec>()}));
    });
    screens.insert(MemoryConfigurationRemotesSummaryRoute::name, [](const PageRouteInfo &route) -> QWidget * {
        const auto *args = route.argsAs<MemoryConfigurationRemotesSummaryRoute::Args>();
        return args && args->bloc ? new MemoryConfigurationRemotesSummaryScreen(args->bloc, memoryDocument()) : nullptr;
    });
    screens.insert(MemoryConfigurationRemotesEditRoute::name, [](const PageRouteInfo &route) -> QWidget * {
        const auto *args = route.argsAs<MemoryConfigurationRemotesEditRouteArgs>();
        if (!args)
            return nullptr;
        return new MemoryConfigurationRemotesEditScreen(args->remote, args->position, memoryDocument(),
                                                        [settings = serviceLocator().getShared<SettingsService>()] {
                                                            return settings->getRemotesDefaultConfiguration();
                                                        });
    });
    screens.insert(MemoryConfigurationSetupRoute::name, [](const PageRouteInfo &route) -> QWidget * {
        const auto *args = route.argsAs<MemoryConfigurationSetupRoute::Args>();
        if (!args || !args->bloc)
            return nullptr;
        ServiceLocator &locator = serviceLocator();
        return new MemoryConfigurationSetupScreen(
            args->bloc, memoryDocument(), new MemorySetupCubit(memoryDocument(), locator.getShared<RemoteService>()),
            new MemoryTypeSelectorCubit(locator.getShared<MemoryTypeService>()));
    });
    screens.insert(MemoryConfigurationRemotesLinkVirtualRoute::name, [](const PageRouteInfo &route) -> QWidget * {
        const auto *args = route.argsAs<MemoryConfigurationRemotesLinkVirtualRoute::Args>();
        return args && args->bloc ? new MemoryConfigurationRemotesLinkVirtualScreen(args->bloc, memoryDocument())
                                  : nullptr;
    });
    screens.insert(MemoryConfigurationSummaryRoute::name, [](const PageRouteInfo &route) -> QWidget * {
        const auto *args = route.argsAs<MemoryConfigurationSummaryRoute::Args>();
        return args && args->bloc ? new MemoryConfigurationSummaryScreen(args->bloc, memoryDocument()) : nullptr;
    });
}

} // namespace kelvora
