#pragma once

#include "repositories/gateway_repository/gateway_offline_repository.h"
#include "repositories/gateway_repository/gateway_online_repository.h"

namespace kelvora {

// Picks a side; every call makes a new, stateless repository.
struct GatewayRepository final {
    static GatewayOnlineRepository online() { return {}; }
    static GatewayOfflineRepository offline() { return {}; }
};

} // namespace kelvora
