#pragma once

#include "repositories/remote_repository/remote_offline_repository.h"

namespace kelvora {

// The local side; the online side, RemoteOnlineRepository, is made directly.
struct RemoteRepository final {
    static RemoteOfflineRepository offline() { return {}; }
};

} // namespace kelvora
