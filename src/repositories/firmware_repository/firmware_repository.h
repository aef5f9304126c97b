#pragma once

#include "repositories/firmware_repository/firmware_online_repository.h"
#include "repositories/repository_facade.h"

namespace kelvora {

// The firmware tree is the cloud's; downloaded files are FileSystemRepository's.
using FirmwareRepository = OnlineRepositoryFacade<FirmwareOnlineRepository>;

} // namespace kelvora
