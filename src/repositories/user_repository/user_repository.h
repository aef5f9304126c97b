#pragma once

#include "repositories/user_repository/user_offline_repository.h"
#include "repositories/user_repository/user_online_repository.h"

namespace kelvora {

// Picks a side; every call makes a new, stateless repository.
struct UserRepository final {
    static UserOnlineRepository online() { return {}; }
    static UserOfflineRepository offline() { return {}; }
};

} // namespace kelvora
