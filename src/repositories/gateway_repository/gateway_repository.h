#pragma once

#include "repositories/gateway_repository/gateway_offline_repository.h"
#include "repositories/gateway_repository/gateway_online_repository.h"
#include "repositories/repository_facade.h"

namespace kelvora {

using GatewayRepository = RepositoryFacade<GatewayOnlineRepository, GatewayOfflineRepository>;

} // namespace kelvora
