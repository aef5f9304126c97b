#pragma once

#include "repositories/remote_repository/remote_offline_repository.h"
#include "repositories/repository_facade.h"

namespace kelvora {

// The online side, RemoteOnlineRepository, is made directly.
using RemoteRepository = OfflineRepositoryFacade<RemoteOfflineRepository>;

} // namespace kelvora
