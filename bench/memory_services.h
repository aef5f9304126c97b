#pragma once

#include <memory>

#include <QString>

#include "core/database/app_database.h"
#include "core/di/service_locator.h"
#include "core/network/api_client.h"
#include "services/app_service.h"
#include "services/memory_service.h"
#include "services/memory_type_service.h"
#include "services/remote_button_service.h"
#include "services/remote_service.h"
#include "services/user_service.h"

namespace kelvora::bench {

// A database file and the services of memories over it; each service takes
// the client registered by the time it is made, when there is one. The users'
// service knows who is signed in through `app`, when given. The pulls read
// this machine's time from `clock`.
inline void registerMemoryServices(const QString &databasePath, std::shared_ptr<AppService> app = nullptr,
                                   MachineClock clock = systemClock())
{
    ServiceLocator &locator = serviceLocator();
    locator.registerSingleton(std::make_shared<AppDatabase>(databasePath));
    const auto db = [] { return serviceLocator().getShared<AppDatabase>(); };
    const auto client = [] {
        return serviceLocator().isRegistered<ApiClient>() ? serviceLocator().getShared<ApiClient>() : nullptr;
    };
    locator.registerLazySingleton<MemoryService>(
        [=] { return std::make_shared<MemoryService>(db(), client(), clock); });
    locator.registerLazySingleton<MemoryTypeService>(
        [=] { return std::make_shared<MemoryTypeService>(db(), client(), clock); });
    locator.registerLazySingleton<RemoteButtonService>([=] { return std::make_shared<RemoteButtonService>(db()); });
    locator.registerLazySingleton<RemoteService>(
        [=] { return std::make_shared<RemoteService>(db(), client(), clock); });
    locator.registerLazySingleton<UserService>([=] { return std::make_shared<UserService>(db(), client(), app); });
}

} // namespace kelvora::bench
