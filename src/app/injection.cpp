/*
 * Fills a service locator for one run. registerServices takes each service from DependencyOptions
 * or builds its own, registering some at once and the rest as lazy factories that capture the
 * shared database, API client and variant. It awaits Bluetooth and authentication start-up, so the
 * container is complete only when its task completes. registerDependencies fills a caller's
 * locator with the caller's options; configureDependencies fills the global locator with defaults.
 * The core's running-build reader and the error texts' debug switch are pointed at whatever the
 * global container holds.
 */
#include "app/injection.h"

#include <QDir>
#include <QFileInfo>

#include "core/config/env.h"
#include "core/config/running_build.h"

#include "core/database/app_database.h"
#include "core/di/service_locator.h"
#include "core/localization/translation_cache_service.h"
#include "core/network/api_client.h"
#include "core/notifications/notification_module.h"
#include "core/platform/app_links.h"
#include "core/platform/secure_store.h"
#include "core/storage/secure_storage_service.h"
#include "core/utils/async.h"
#include "core/utils/error_utils.h"
#include "features/firmware/utils/firmware_codec.h"
#include "features/memory_configuration/utils/memory_codec.h"
#include "features/memory_configuration/utils/remote_codec.h"
#include "services/app_service.h"
#include "services/auth_service.h"
#include "services/bluetooth_service.h"
#include "services/control_board_entry_service.h"
#include "services/control_board_model_service.h"
#include "services/device_write_journal.h"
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
    // An empty job is enough to make the worker open the file; any exception is dropped because
    // nothing awaits this task.
    try {
        co_await database->run([](SqliteConnection &) {});
    } catch (...) {
    }
}

// Each service receives what it uses here; a lazy one is made at its first
// use, as before, so the order in which screens reach them does not matter.
QCoro::Task<> registerServices(ServiceLocator &locator, DependencyOptions options)
{
    // BuildConfig goes in first so that, once followRegisteredBuildVariant hooks the reader,
    // everything created afterwards sees this variant rather than BuildVariant::current.
    const BuildVariant variant = options.variant;
    locator.registerSingleton(std::make_shared<BuildConfig>(BuildConfig{variant}));
    followRegisteredBuildVariant();
    locator.registerSingleton(NotificationModule().notificationPlugin());
    // The store is captured now but used only at first creation; a null store means the
    // platform's.
    locator.registerLazySingleton<SecureStorageService>([store = options.secureStore] {
        return std::make_shared<SecureStorageService>(store ? store : SecureStore::platform());
    });
    // The first screen waits on both: they are read while the rest starts.
    locator.get<SecureStorageService>().prefetch(
        {SecureStorageService::tokenKey, SecureStorageService::firstLaunchKey});
    // 2: the file opens on the database worker, started here so that it opens while the keyring
    // is read.
    auto database = options.databasePath.isEmpty()
                        ? std::make_shared<AppDatabase>(variant)
                        : std::make_shared<AppDatabase>(options.databasePath, AppDatabase::schemaVersionOf(variant));
    // Not awaited: registration goes on at once. The raw pointer stays valid while the locator,
    // registered next, and the factories below keep the shared pointer.
    runDetached(openEarly(database.get()));
    locator.registerSingleton(database);
    // Beside the database: what the last run left unfinished on a device.
    locator.registerSingleton(std::make_shared<DeviceWriteJournal>(
        options.databasePath.isEmpty()
            ? DeviceWriteJournal::defaultPath(variant)
            : QFileInfo(options.databasePath).dir().filePath(QStringLiteral("device_writes.json"))));

    // A given client is used as it is and is not configured again. Otherwise the override URL
    // wins; without one, cloudBaseUrl() throws when no environment is loaded, which ends
    // registration here.
    std::shared_ptr<ApiClient> apiClient = options.apiClient;
    if (!apiClient) {
        apiClient = std::make_shared<ApiClient>();
        apiClient->configure(options.cloudBaseUrl ? *options.cloudBaseUrl : cloudBaseUrl());
    }
    locator.registerSingleton(apiClient);

    // An empty directory selects the service's default constructor.
    locator.registerLazySingleton<TranslationCacheService>([directory = options.translationsDirectory] {
        return directory.isEmpty() ? std::make_shared<TranslationCacheService>()
                                   : std::make_shared<TranslationCacheService>(directory);
    });
    locator.registerLazySingleton<FirmwareCodec>([] { return std::make_shared<FirmwareCodec>(); });
    locator.registerLazySingleton<MemoryCodec>([] { return std::make_shared<MemoryCodec>(); });
    locator.registerLazySingleton<RemoteCodec>([] { return std::make_shared<RemoteCodec>(); });

    // Factories that capture the locator by reference require it to outlive the first get of each
    // service.
    locator.registerLazySingleton<AppService>(
        [&locator] { return std::make_shared<AppService>(locator.getShared<SecureStorageService>()); });
    // Failure texts follow the settings' debug switch.
    ErrorUtils::setDebugModeSource([] {
        // This reads the global locator, not the parameter. A test that fills another locator
        // therefore gets false unless the global one holds AppService, and so does any call made
        // before AppService is registered.
        ServiceLocator &services = serviceLocator();
        return services.isRegistered<AppService>() && services.get<AppService>().debugMode();
    });

    std::shared_ptr<BluetoothService> bluetooth = options.bluetooth;
    if (!bluetooth) {
        // The model service is registered below and made at the first probe.
        BoardModelLookup findModel = [&locator](QString boardId) {
            return locator.get<ControlBoardModelService>().findOneByBoardId(std::move(boardId));
        };
        // Awaited, so nothing below is registered until Bluetooth start-up ends; an exception here
        // stops registration with only the services above in place.
        bluetooth = co_await BluetoothService::initialize(std::move(findModel), variant);
    }
    // The instance already exists; the lazy factory just hands out the same pointer.
    locator.registerLazySingleton<BluetoothService>([bluetooth] { return bluetooth; });

    // AppService is fetched when this service is first made, which creates AppService then if it
    // does not exist yet.
    locator.registerLazySingleton<ControlBoardEntryService>([&locator, database, apiClient, variant] {
        return std::make_shared<ControlBoardEntryService>(database, apiClient, locator.getShared<AppService>(),
                                                          variant);
    });
    locator.registerLazySingleton<ControlBoardModelService>(
        [database, apiClient] { return std::make_shared<ControlBoardModelService>(database, apiClient); });
    locator.registerLazySingleton<FirmwareService>(
        [database, apiClient] { return std::make_shared<FirmwareService>(database, apiClient); });
    locator.registerLazySingleton<GatewayService>(
        [database, apiClient, variant] { return std::make_shared<GatewayService>(database, apiClient, variant); });
    locator.registerLazySingleton<LocaleService>([&locator, apiClient] {
        return std::make_shared<LocaleService>(locator.getShared<TranslationCacheService>(), apiClient);
    });
    locator.registerLazySingleton<MemoryService>(
        [database, apiClient] { return std::make_shared<MemoryService>(database, apiClient); });
    locator.registerLazySingleton<MemoryTypeService>(
        [database, apiClient] { return std::make_shared<MemoryTypeService>(database, apiClient); });
    locator.registerLazySingleton<MqttService>([apiClient] { return std::make_shared<MqttService>(apiClient); });
    locator.registerLazySingleton<RemoteButtonService>(
        [database] { return std::make_shared<RemoteButtonService>(database); });
    locator.registerLazySingleton<RemoteService>(
        [database, apiClient] { return std::make_shared<RemoteService>(database, apiClient); });
    locator.registerLazySingleton<SettingsService>(
        [&locator] { return std::make_shared<SettingsService>(locator.getShared<SecureStorageService>()); });
    locator.registerLazySingleton<UserService>([&locator, database, apiClient] {
        return std::make_shared<UserService>(database, apiClient, locator.getShared<AppService>());
    });
    // Making SyncService makes every service it lists. session stays null if it is made before
    // AuthStatusSource is registered at the end, or in a locator without one.
    locator.registerLazySingleton<SyncService>([&locator, database] {
        return std::make_shared<SyncService>(SyncService::Services{
            .memoryTypes = locator.get<MemoryTypeService>(),
            .remotes = locator.get<RemoteService>(),
            .controlBoardModels = locator.get<ControlBoardModelService>(),
            .memories = locator.get<MemoryService>(),
            .controlBoardEntries = locator.get<ControlBoardEntryService>(),
            .users = locator.get<UserService>(),
            .firmware = locator.get<FirmwareService>(),
            .app = locator.get<AppService>(),
            .session = locator.isRegistered<AuthStatusSource>() ? &locator.get<AuthStatusSource>() : nullptr,
            .database = database.get()});
    });
    // The environment is loaded before registration, so the worker has no
    // file of its own to load.
    auto syncWorker = std::make_shared<SyncWorker>(SyncWorker::Dependencies{
        .syncService =
            [&locator] { return locator.isRegistered<SyncService>() ? &locator.get<SyncService>() : nullptr; },
        .isSignedIn =
            [&locator] {
                // Both hooks resolve at each call, so the worker exists before SyncService or a
                // sign-in source; until then they yield null and false.
                return locator.isRegistered<AuthStatusSource>() &&
                       locator.get<AuthStatusSource>().status() == AuthenticationStatus::authenticated;
            }});
    // One object under two keys. The PeriodicSyncHooks registration must come before the move,
    // which empties syncWorker.
    locator.registerSingleton<PeriodicSyncHooks>(syncWorker);
    locator.registerSingleton(std::move(syncWorker));

    // 26: restores the stored login without asking the server.
    std::shared_ptr<AuthService> auth = co_await AuthService::initialize(
        AuthService::Services{apiClient, locator.getShared<SecureStorageService>(), locator.getShared<AppService>(),
                              locator.getShared<UserService>()});
    // As with the worker, the source key is registered before the move. The awaited initialize has
    // already created UserService and AppService through getShared.
    locator.registerSingleton<AuthStatusSource>(auth);
    locator.registerSingleton(std::move(auth));
}
} // namespace

// Reads the key on each call. It throws rather than returning an empty address when nothing is
// loaded.
QString cloudBaseUrl()
{
    if (!Env::isLoaded())
        throw EnvNotInitializedError("The environment file has not been loaded");
    return Env::value(QStringLiteral("BASE_URL"));
}

// Forwards the caller's locator and options unchanged.
QCoro::Task<> registerDependencies(ServiceLocator &locator, DependencyOptions options)
{
    co_await registerServices(locator, std::move(options));
}

// Default options with only the variant set, applied to the process-wide locator.
QCoro::Task<> configureDependencies(BuildVariant variant)
{
    DependencyOptions options;
    options.variant = variant;
    co_await registerServices(serviceLocator(), std::move(options));
}

void registerAppLinks(ServiceLocator &locator)
{
    // The deleter does nothing, so releasing the locator's pointer never deletes the process-wide
    // instance.
    locator.registerLazySingleton<AppLinks>(
        [] { return std::shared_ptr<AppLinks>(&AppLinks::instance(), [](AppLinks *) {}); });
}

void followRegisteredBuildVariant()
{
    // The source is queried on each read. It falls back to BuildVariant::current while the global
    // locator has no BuildConfig.
    setRunningBuildSource([] {
        ServiceLocator &services = serviceLocator();
        return services.isRegistered<BuildConfig>() ? services.get<BuildConfig>().variant : BuildVariant::current;
    });
}

} // namespace kelvora
