#include "services/gateway_service.h"

#include <QLoggingCategory>
#include <QStringList>

#include "repositories/gateway_repository/gateway_repository.h"

namespace kelvora {

Q_LOGGING_CATEGORY(lcGatewayService, "kelvora.gateways", QtFatalMsg)

QCoro::Task<QList<GatewaySimple>> GatewayService::findAll(FindAllRequest request)
{
    if (lcGatewayService().isDebugEnabled()) {
        QStringList query;
        for (const auto &[name, value] : request.toJson())
            query.append(name + QStringLiteral(": ") + value.toString());
        qCDebug(lcGatewayService).noquote()
            << QStringLiteral("Fetching all gateways with request: {") + query.join(QStringLiteral(", ")) + u'}';
    }
    const auto page = co_await GatewayRepository::online().findAll(std::move(request));
    QList<GatewaySimple> gateways;
    gateways.reserve(page.data.size());
    for (const GatewaySimpleApiDTO &gateway : page.data)
        gateways.append(GatewaySimple::fromDTO(gateway));
    co_return gateways;
}

QCoro::Task<qint64> GatewayService::pullOne(GatewayRelationApiDTO gateway)
{
    const GatewayOfflineRepository repository = GatewayRepository::offline();
    if (co_await repository.existsFromServer(gateway.gatewayId()))
        co_return co_await repository.updateFromServer(std::move(gateway));
    co_return co_await repository.createFromServer(std::move(gateway));
}

} // namespace kelvora
