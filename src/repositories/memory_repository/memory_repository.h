#pragma once

#include "repositories/memory_repository/memory_offline_repository.h"
#include "repositories/memory_repository/memory_online_repository.h"

namespace kelvora {

// Picks a side; every call makes a new, stateless repository.
struct MemoryRepository final {
    static MemoryOnlineRepository online() { return {}; }
    static MemoryOfflineRepository offline() { return {}; }
};

} // namespace kelvora
