#pragma once

#include "repositories/file_system_repository/file_system_offline_repository.h"

namespace kelvora {

// The downloaded firmware files; local only.
struct FileSystemRepository final {
    static FileSystemOfflineRepository offline() { return {}; }
};

} // namespace kelvora
