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
    using OnlineRepository::OnlineRepository;

    // The page as the cloud service answers it, with server ids.
    QCoro::Task<FindAllResponse<GatewaySimpleApiDTO>> findAll(FindAllRequest request) const;
};

} // namespace kelvora
