#include "app/injection.h"

#include "core/database/app_database.h"
#include "core/di/service_locator.h"
#include "core/localization/translation_cache_service.h"
#include "core/network/api_client.h"
#include "core/notifications/notification_module.h"
#include "core/platform/secure_store.h"
#include "core/storage/secure_storage_service.h"
#include "core/utils/async.h"
#include "core/utils/error_utils.h"
#include "features/control_boards_configuration/utils/hex_configuration_codec.h"
#include "features/firmware/utils/firmware_codec.h"
#include "features/memory_configuration/memory_configuration_utils.h"
#include "features/memory_configuration/utils/memory_codec.h"
#include "features/memory_configuration/utils/remote_codec.h"
#include "services/app_service.h"
#include "services/auth_service.h"
#include "services/bluetooth_service.h"
#include "services/control_board_entry_service.h"
#include "services/control_board_model_service.h"
#include "services/firmware_service.h"
#include "services/gateway_service.h"
#include "services/locale_service.h"
#include "services/memory_service.h"
#include "services/memory_type_service.h"
#include "services/mqtt_service.h"
#include "services/remote_button_service.h"
#include "services/remote_service.h"
#include "services/settings_service.h"
#include "services/sync_service.h"
#include "services/sync_worker.h"
#include "services/user_service.h"

namespace kelvora {

namespace {
// A failure to open is kept by the database and reported by the start-up checks.
QCoro::Task<> openEarly(AppDatabase *database)
{
    try {
        co_await database->run([](SqliteConnection &) {});
    } catch (...) {
    }
}

QCoro::Task<> registerServices(ServiceLocator &locator, BuildVariant variant)
{
    locator.registerSingleton(std::make_shared<BuildConfig>(BuildConfig{variant}));
    locator.registerSingleton(NotificationModule().notificationPlugin());
    // 2: the file opens on the database worker at the first call, made here so that it opens
    // while the keyring is read.
    auto database = std::make_shared<AppDatabase>(variant);
    runDetached(openEarly(database.get()));
    locator.registerSingleton(std::move(database));

    auto apiClient = std::make_shared<ApiClient>();
    apiClient->configure();
    locator.registerSingleton(std::move(apiClient));

    locator.registerLazySingleton<TranslationCacheService>([] { return std::make_shared<TranslationCacheService>(); });
    locator.registerLazySingleton<SecureStorageService>(
        [] { return std::make_shared<SecureStorageService>(SecureStore::platform()); });
    locator.registerLazySingleton<HexConfigurationCodec>([] { return std::make_shared<HexConfigurationCodec>(); });
    locator.registerLazySingleton<FirmwareCodec>([] { return std::make_shared<FirmwareCodec>(); });
    locator.registerLazySingleton<MemoryCodec>([] { return std::make_shared<MemoryCodec>(); });
    locator.registerLazySingleton<RemoteCodec>([] { return std::make_shared<RemoteCodec>(); });
    locator.registerLazySingleton<MemoryConfigurationUtils>(
        [] { return std::make_shared<MemoryConfigurationUtils>(); });

    locator.registerLazySingleton<AppService>([] { return std::make_shared<AppService>(); });
    // Failure texts follow the settings' debug switch.
    ErrorUtils::setDebugModeSource([] {
        ServiceLocator &services = serviceLocator();
        return services.isRegistered<AppService>() && services.get<AppService>().debugMode();
    });

    std::shared_ptr<BluetoothService> bluetooth = co_await BluetoothService::initialize(variant);
    locator.registerLazySingleton<BluetoothService>([bluetooth] { return bluetooth; });

    locator.registerLazySingleton<ControlBoardEntryService>(
        [variant] { return std::make_shared<ControlBoardEntryService>(variant); });
    locator.registerLazySingleton<ControlBoardModelService>(
        [] { return std::make_shared<ControlBoardModelService>(); });
    locator.registerLazySingleton<FirmwareService>([] { return std::make_shared<FirmwareService>(); });
    locator.registerLazySingleton<GatewayService>([variant] { return std::make_shared<GatewayService>(variant); });
    locator.registerLazySingleton<LocaleService>([] { return std::make_shared<LocaleService>(); });
    locator.registerLazySingleton<MemoryService>([] { return std::make_shared<MemoryService>(); });
    locator.registerLazySingleton<MemoryTypeService>([] { return std::make_shared<MemoryTypeService>(); });
    locator.registerLazySingleton<MqttService>([] { return std::make_shared<MqttService>(); });
    locator.registerLazySingleton<RemoteButtonService>([] { return std::make_shared<RemoteButtonService>(); });
    locator.registerLazySingleton<RemoteService>([] { return std::make_shared<RemoteService>(); });
    locator.registerLazySingleton<SettingsService>([] { return std::make_shared<SettingsService>(); });
    locator.registerLazySingleton<UserService>([] { return std::make_shared<UserService>(); });
    locator.registerLazySingleton<SyncService>([] {
        ServiceLocator &locator = serviceLocator();
        return std::make_shared<SyncService>(SyncService::Services{
            locator.get<MemoryTypeService>(), locator.get<RemoteService>(), locator.get<ControlBoardModelService>(),
            locator.get<MemoryService>(), locator.get<ControlBoardEntryService>(), locator.get<UserService>(),
            locator.get<FirmwareService>(), locator.get<AppService>(),
            locator.isRegistered<AuthStatusSource>() ? &locator.get<AuthStatusSource>() : nullptr});
    });
    // The environment is loaded before registration, so the worker has no
    // file of its own to load.
    auto syncWorker = std::make_shared<SyncWorker>(SyncWorker::Dependencies{
        [] { return serviceLocator().isRegistered<SyncService>() ? &serviceLocator().get<SyncService>() : nullptr; },
        [] {
            return serviceLocator().isRegistered<AuthStatusSource>() &&
                   serviceLocator().get<AuthStatusSource>().status() == AuthenticationStatus::authenticated;
        },
        {},
        {},
        {}});
    locator.registerSingleton<PeriodicSyncHooks>(syncWorker);
    locator.registerSingleton(std::move(syncWorker));

    // 26: restores the stored login without asking the server.
    std::shared_ptr<AuthService> auth = co_await AuthService::initialize();
    locator.registerSingleton<AuthStatusSource>(auth);
    locator.registerSingleton(std::move(auth));
}
} // namespace

QCoro::Task<> configureDependencies(BuildVariant variant)
{
    co_await registerServices(serviceLocator(), variant);
}

} // namespace kelvora
