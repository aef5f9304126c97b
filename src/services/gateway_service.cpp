#include "services/gateway_service.h"

#include <stdexcept>

#include <QLoggingCategory>

#include "core/database/app_database.h"
#include "core/di/service_locator.h"
#include "repositories/gateway_repository/gateway_repository.h"
#include "services/entity_pull.h"

namespace kelvora {

Q_LOGGING_CATEGORY(lcGatewayService, "kelvora.gateways", QtFatalMsg)

QCoro::Task<QList<GatewaySimple>> GatewayService::findAll(FindAllRequest request)
{
    qCDebug(lcGatewayService).noquote() << QStringLiteral("Fetching all gateways with request: ") +
                                               requestText(request);
    const auto page = co_await GatewayRepository::online().findAll(std::move(request));
    QList<GatewaySimple> gateways;
    gateways.reserve(page.data.size());
    // Each listed gateway is stored, in order; a failed store stops the list
    // and the gateways stored before it stay.
    for (const GatewaySimpleApiDTO &gateway : page.data) {
        std::optional<std::runtime_error> failure;
        try {
            QCoro::Task<qint64> stored = pullOne(GatewayRelationApiDTO(gateway.fields()));
            co_await std::move(stored);
        } catch (const std::exception &error) {
            failure.emplace("Failed to pull gateway with id " + std::to_string(gateway.id()) + ": " + error.what());
        }
        if (failure)
            throw *failure;
        gateways.append(GatewaySimple::fromDTO(gateway));
    }
    co_return gateways;
}

qint64 GatewayService::pullOne(AppDatabase &db, const GatewayRelationApiDTO &gateway)
{
    if (GatewayOfflineRepository::existsFromServer(db, gateway.gatewayId()))
        return GatewayOfflineRepository::updateFromServer(db, gateway);
    return GatewayOfflineRepository::createFromServer(db, gateway);
}

QCoro::Task<qint64> GatewayService::pullOne(GatewayRelationApiDTO gateway)
{
    AppDatabase &db = serviceLocator().get<AppDatabase>();
    // One transaction: two lists naming the same new gateway cannot both insert it.
    QCoro::Task<qint64> stored = db.transaction([&db, gateway](SqliteConnection &) { return pullOne(db, gateway); });
    co_return co_await std::move(stored);
}

} // namespace kelvora
