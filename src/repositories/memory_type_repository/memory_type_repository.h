/*
 * Checks at compile time that both memory type repositories satisfy MemoryTypeAbstractRepository,
 * then names the facade over the offline one, so a type that stops meeting the concept fails the
 * build here.
 */
#pragma once

#include "repositories/memory_type_repository/memory_type_abstract_repository.h"
#include "repositories/memory_type_repository/memory_type_offline_repository.h"
#include "repositories/memory_type_repository/memory_type_online_repository.h"
#include "repositories/repository_facade.h"

namespace kelvora {

static_assert(MemoryTypeAbstractRepository<MemoryTypeOnlineRepository>);
static_assert(MemoryTypeAbstractRepository<MemoryTypeOfflineRepository>);

// The online side, MemoryTypeOnlineRepository, is made directly.
using MemoryTypeRepository = OfflineRepositoryFacade<MemoryTypeOfflineRepository>;

} // namespace kelvora
