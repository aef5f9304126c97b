#include "repositories/gateway_repository/gateway_online_repository.h"

#include <stdexcept>

#include "core/di/service_locator.h"
#include "models/api/dto/gateway_relation_api_dto.h"
#include "services/gateway_service.h"

namespace kelvora {

QCoro::Task<FindAllResponse<GatewaySimpleApiDTO>> GatewayOnlineRepository::findAll(FindAllRequest request) const
{
    FindAllResponse<GatewaySimpleApiDTO> page =
        pageOf<GatewaySimpleApiDTO>(co_await get(QStringLiteral("/gateways"), request.toJson()));
    for (GatewaySimpleApiDTO &gateway : page.data) {
        const qint64 serverId = gateway.id();
        qint64 localId = 0;
        std::optional<std::runtime_error> failure;
        try {
            const auto service = serviceLocator().getShared<GatewayService>();
            localId = co_await service->pullOne(GatewayRelationApiDTO(gateway.fields()));
        } catch (const std::exception &error) {
            failure.emplace("Failed to pull gateway with id " + std::to_string(serverId) + ": " + error.what());
        }
        if (failure)
            throw *failure;
        gateway = gateway.copyWith(localId);
    }
    co_return page;
}

} // namespace kelvora
