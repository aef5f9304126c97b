#pragma once

#include "repositories/memory_type_repository/memory_type_offline_repository.h"

namespace kelvora {

// The local side; the online side, MemoryTypeOnlineRepository, is made directly.
struct MemoryTypeRepository final {
    static MemoryTypeOfflineRepository offline() { return {}; }
};

} // namespace kelvora
