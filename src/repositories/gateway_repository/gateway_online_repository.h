#pragma once

#include <QCoroTask>

#include "models/api/dto/gateway_simple_api_dto.h"
#include "models/requests/find_all_request.h"
#include "models/responses/find_all_response.h"
#include "repositories/online_repository.h"

namespace kelvora {

// Gateways on the cloud service ("/gateways").
class GatewayOnlineRepository final : private OnlineRepository {
public:
    // Stores each gateway of the page locally (GatewayService::pullOne), in
    // order, and answers the page with local row ids in place of server ids.
    // A failed store stops the call; the gateways stored before it stay.
    QCoro::Task<FindAllResponse<GatewaySimpleApiDTO>> findAll(FindAllRequest request) const;
};

} // namespace kelvora
