#pragma once

#include "repositories/repository_facade.h"
#include "repositories/user_repository/user_abstract_repository.h"
#include "repositories/user_repository/user_offline_repository.h"
#include "repositories/user_repository/user_online_repository.h"

namespace kelvora {

static_assert(UserAbstractRepository<UserOnlineRepository>);
static_assert(UserAbstractRepository<UserOfflineRepository>);

using UserRepository = RepositoryFacade<UserOnlineRepository, UserOfflineRepository>;

} // namespace kelvora
