/*
 * Registers the services that memory tests build on in the process-wide service locator, then
 * hands out documents and the orchestrator's inputs from them. registerMemoryServices adds the
 * database and the data services. registerMemoryConfigurationServices adds settings, the gateway
 * relay and the two codecs on top of those. The factories ask the locator for the database, the
 * API client and the secure storage only when they run, so a test can register its own ApiClient
 * after these calls. memoryOrchestratorServices needs the second registration, since it asks for
 * settings, MQTT and the codecs.
 */
#pragma once

#include <memory>

#include <QString>

#include "core/database/app_database.h"
#include "core/di/service_locator.h"
#include "core/network/api_client.h"
#include "core/platform/secure_store.h"
#include "core/storage/secure_storage_service.h"
#include "features/memory_configuration/bloc/memory_configuration_orchestrator_bloc.h"
#include "features/memory_configuration/memory_configuration_document.h"
#include "features/memory_configuration/utils/memory_codec.h"
#include "features/memory_configuration/utils/remote_codec.h"
#include "services/app_service.h"
#include "services/bluetooth_service.h"
#include "services/memory_service.h"
#include "services/memory_type_service.h"
#include "services/mqtt_service.h"
#include "services/remote_button_service.h"
#include "services/remote_service.h"
#include "services/settings_service.h"
#include "services/user_service.h"

namespace kelvora::test {

// Memories, their remotes and buttons, their types and users, over a real
// database file.
inline void registerMemoryServices(const QString &databasePath)
{
    ServiceLocator &locator = serviceLocator();
    // The database is built here, at once, over the given file. The factories below that take a
    // database read this instance back from the locator.
    locator.registerSingleton(std::make_shared<AppDatabase>(databasePath));
    locator.registerLazySingleton<SecureStorageService>(
        [] { return std::make_shared<SecureStorageService>(SecureStore::platform()); });
    // The client is the one a test registers before the first online call.
    const auto db = [] { return serviceLocator().getShared<AppDatabase>(); };
    const auto client = [] { return serviceLocator().getShared<ApiClient>(); };
    locator.registerLazySingleton<AppService>(
        [] { return std::make_shared<AppService>(serviceLocator().getShared<SecureStorageService>()); });
    locator.registerLazySingleton<MemoryService>([=] { return std::make_shared<MemoryService>(db(), client()); });
    locator.registerLazySingleton<MemoryTypeService>(
        [=] { return std::make_shared<MemoryTypeService>(db(), client()); });
    locator.registerLazySingleton<RemoteButtonService>([=] { return std::make_shared<RemoteButtonService>(db()); });
    locator.registerLazySingleton<RemoteService>([=] { return std::make_shared<RemoteService>(db(), client()); });
    // UserService also takes AppService, fetched from the locator at the time UserService is
    // built.
    locator.registerLazySingleton<UserService>(
        [=] { return std::make_shared<UserService>(db(), client(), serviceLocator().getShared<AppService>()); });
}

// A document of its own, over the registered services.
inline std::shared_ptr<MemoryConfigurationDocument> newMemoryDocument()
{
    ServiceLocator &locator = serviceLocator();
    // Each call builds a new document and does not register it, so two calls give two separate
    // documents over the same services.
    return std::make_shared<MemoryConfigurationDocument>(
        MemoryConfigurationDocument::Sources{locator.getShared<MemoryTypeService>(), locator.getShared<UserService>()});
}

// What the memory orchestrator uses, from the registered services; Bluetooth
// only where a test registered it.
inline MemoryConfigurationOrchestratorBloc::Services
memoryOrchestratorServices(std::shared_ptr<const MemoryConfigurationDocument> document)
{
    ServiceLocator &locator = serviceLocator();
    // The values follow the order of the Services fields. Bluetooth is null unless a test
    // registered it, and the last field is left null.
    return {locator.isRegistered<BluetoothService>() ? locator.getShared<BluetoothService>() : nullptr,
            locator.getShared<MqttService>(),
            locator.getShared<MemoryService>(),
            locator.getShared<RemoteService>(),
            locator.getShared<SettingsService>(),
            locator.getShared<UserService>(),
            locator.getShared<MemoryCodec>(),
            locator.getShared<RemoteCodec>(),
            std::move(document),
            nullptr};
}

// The above and what the memory configuration flow adds: the settings, the
// relay to gateways, the codecs and the application's one document.
inline void registerMemoryConfigurationServices(const QString &databasePath)
{
    registerMemoryServices(databasePath);
    ServiceLocator &locator = serviceLocator();
    locator.registerLazySingleton<SettingsService>(
        [] { return std::make_shared<SettingsService>(serviceLocator().getShared<SecureStorageService>()); });
    // MqttService also reads the ApiClient from the locator when it is built, so a client must be
    // registered by then.
    locator.registerLazySingleton<MqttService>(
        [] { return std::make_shared<MqttService>(serviceLocator().getShared<ApiClient>()); });
    locator.registerLazySingleton<MemoryCodec>([] { return std::make_shared<MemoryCodec>(); });
    locator.registerLazySingleton<RemoteCodec>([] { return std::make_shared<RemoteCodec>(); });
}

} // namespace kelvora::test
