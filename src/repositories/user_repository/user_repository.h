#pragma once

#include "repositories/repository_facade.h"
#include "repositories/user_repository/user_abstract_repository.h"
#include "repositories/user_repository/user_offline_repository.h"
#include "repositories/user_repository/user_online_repository.h"

namespace kelvora {

static_assert(UserAbstractRepository<UserOnlineRepository>);
// The local side finds the signed-in user by the e-mail its caller gives.

using UserRepository = RepositoryFacade<UserOnlineRepository, UserOfflineRepository>;

} // namespace kelvora
