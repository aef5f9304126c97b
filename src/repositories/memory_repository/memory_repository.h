/*
 * Combines the online and offline memory repositories into MemoryRepository through
 * RepositoryFacade, after checking at compile time that both sides satisfy the memory contract.
 */
#pragma once

#include "repositories/memory_repository/memory_abstract_repository.h"
#include "repositories/memory_repository/memory_offline_repository.h"
#include "repositories/memory_repository/memory_online_repository.h"
#include "repositories/repository_facade.h"

namespace kelvora {

// A change to either side's signatures that breaks the contract stops the build here.
static_assert(
    MemoryAbstractRepository<MemoryOnlineRepository, QString, CreateMemoryApiRequest, UpdateMemoryApiRequest>);
static_assert(MemoryAbstractRepository<MemoryOfflineRepository, qint64, CreateMemoryDbRequest, UpdateMemoryDbRequest>);

using MemoryRepository = RepositoryFacade<MemoryOnlineRepository, MemoryOfflineRepository>;

} // namespace kelvora
