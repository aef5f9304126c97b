#pragma once

#include <memory>
#include <optional>

#include <QCoroTask>
#include <QString>

#include "core/config/build_variant.h"

namespace kelvora {

class ApiClient;
class BluetoothService;
class SecureStore;
class ServiceLocator;

// What the registration list may take from outside in place of its own: the
// application gives only the variant; tests point the rest at their temporary
// folder, the cloud double and the simulated board.
struct DependencyOptions {
    BuildVariant variant = BuildVariant::current;
    // Empty: the build's own file in the application-support folder.
    QString databasePath;
    // None: "BASE_URL" of the loaded environment.
    std::optional<QString> cloudBaseUrl;
    // Null: one configured for cloudBaseUrl.
    std::shared_ptr<ApiClient> apiClient;
    // Null: the platform's.
    std::shared_ptr<SecureStore> secureStore;
    // Empty: the cache folder of the application.
    QString translationsDirectory;
    // Null: the build's own over the platform's Bluetooth.
    std::shared_ptr<BluetoothService> bluetooth;
};

// The cloud service's base address: "BASE_URL" of the environment start-up
// loaded; throws EnvNotInitializedError before it is loaded.
QString cloudBaseUrl();

// Fills the container once, in the fixed order of registration, and completes
// when every awaited creation has finished.
QCoro::Task<> registerDependencies(ServiceLocator &locator, DependencyOptions options);
QCoro::Task<> configureDependencies(BuildVariant variant);

// The process's deep links, registered once start-up listens for them.
void registerAppLinks(ServiceLocator &locator);

// Lets the core's readers of the running build follow the container's BuildConfig.
void followRegisteredBuildVariant();

} // namespace kelvora
