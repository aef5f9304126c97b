#pragma once

#include "repositories/file_system_repository/file_system_offline_repository.h"
#include "repositories/repository_facade.h"

namespace kelvora {

// The downloaded firmware files; local only.
using FileSystemRepository = OfflineRepositoryFacade<FileSystemOfflineRepository>;

} // namespace kelvora
