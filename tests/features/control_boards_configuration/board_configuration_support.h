#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QStringList>

#include "app/routing/board_screens.h"
#include "app/routing/route_screens.h"
#include "core/database/app_database.h"
#include "core/di/service_locator.h"
#include "core/network/api_client.h"
#include "core/platform/secure_store.h"
#include "core/storage/secure_storage_service.h"
#include "features/control_boards_configuration/utils/board_configuration_document.h"
#include "models/api/dto/control_board_model_api_dto.h"
#include "models/record_fixtures.h"
#include "services/app_service.h"
#include "services/control_board_entry_service.h"
#include "services/control_board_model_service.h"
#include "services/gateway_service.h"
#include "services/mqtt_service.h"
#include "services/user_service.h"
#include "support/json_support.h"
#include "support/run_task.h"

namespace kelvora::test {

// The services a board configuration session uses, over a real database file
// at the build's schema. The services still look each other up, so they are
// registered; the orchestrator and the screens get them handed in.
inline void registerBoardConfigurationServices(const QString &databasePath,
                                               BuildVariant variant = BuildVariant::current)
{
    ServiceLocator &locator = serviceLocator();
    locator.registerSingleton(std::make_shared<AppDatabase>(databasePath, AppDatabase::schemaVersionOf(variant)));
    locator.registerSingleton(std::make_shared<BuildConfig>(BuildConfig{variant}));
    // The client is the one a test registers before the first online call.
    const auto db = [] { return serviceLocator().getShared<AppDatabase>(); };
    const auto client = [] { return serviceLocator().getShared<ApiClient>(); };
    const auto app = [] { return serviceLocator().getShared<AppService>(); };
    locator.registerLazySingleton<GatewayService>(
        [=] { return std::make_shared<GatewayService>(db(), client(), variant); });
    locator.registerLazySingleton<SecureStorageService>(
        [] { return std::make_shared<SecureStorageService>(SecureStore::platform()); });
    locator.registerLazySingleton<AppService>(
        [] { return std::make_shared<AppService>(serviceLocator().getShared<SecureStorageService>()); });
    locator.registerLazySingleton<UserService>([=] { return std::make_shared<UserService>(db(), client(), app()); });
    locator.registerLazySingleton<ControlBoardModelService>(
        [=] { return std::make_shared<ControlBoardModelService>(db(), client()); });
    locator.registerLazySingleton<ControlBoardEntryService>(
        [=] { return std::make_shared<ControlBoardEntryService>(db(), client(), app(), variant); });
    locator.registerLazySingleton<MqttService>([=] { return std::make_shared<MqttService>(client()); });
}

// The application's screens; a later board screen joins the flow of its
// visit that flows tracks.
inline AppRouter::ScreenBindings
boardScreens(std::shared_ptr<BoardConfigurationFlows> flows = std::make_shared<BoardConfigurationFlows>())
{
    AppRouter::ScreenBindings screens = boundScreens();
    bindBoardScreens(screens, registeredBoardScreenServices, std::move(flows));
    return screens;
}

// A board's configuration flow as its summary starts it, tracked so that
// the later board screens of its visit join it.
inline std::shared_ptr<BoardConfigurationFlow> startBoardFlow(BoardConfigurationFlows &flows,
                                                              std::optional<ControlBoardInfo> info, QString boardId,
                                                              ConnectionType path, QString deviceId)
{
    auto flow = std::make_shared<BoardConfigurationFlow>(std::move(info), std::move(boardId), path, std::move(deviceId),
                                                         registeredBoardScreenServices().configuration());
    flows.add(flow);
    return flow;
}

// The fixtures' board model (board id "12.3"), its settings changed.
inline void storeBoardModel(const QJsonObject &settingsChanges = {})
{
    QJsonObject model = jsonObject(modelJson());
    model.insert("settings", changed(model.value("settings").toObject(), settingsChanges));
    runTask(serviceLocator().get<ControlBoardModelService>().pullOne(ControlBoardModelApiDTO::fromJson(model)));
}

// Bytes as the document holds them: two lower-case digits each.
inline QStringList hexOf(const QByteArray &bytes)
{
    QStringList hex;
    for (const char b : bytes)
        hex.append(QString::fromLatin1(QByteArray(1, b).toHex()));
    return hex;
}

} // namespace kelvora::test
