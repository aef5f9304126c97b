/*
 * Fetches one page of gateways with a GET on "/gateways", sending the request's JSON and reading
 * the reply as a page of simple gateway records.
 */
#include "repositories/gateway_repository/gateway_online_repository.h"

namespace kelvora {

QCoro::Task<FindAllResponse<GatewaySimpleApiDTO>> GatewayOnlineRepository::findAll(FindAllRequest request) const
{
    co_return pageOf<GatewaySimpleApiDTO>(co_await get(QStringLiteral("/gateways"), request.toJson()));
}

} // namespace kelvora
