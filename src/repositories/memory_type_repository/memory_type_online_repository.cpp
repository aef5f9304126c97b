/*
 * Lists memory types from "/memory-types": findAll reads the whole page through getPage, while
 * findAllKeepingGood uses getGoodItems so unreadable items are set aside instead of failing.
 */
#include "repositories/memory_type_repository/memory_type_online_repository.h"

namespace kelvora {

QCoro::Task<FindAllResponse<MemoryTypeApiDTO>> MemoryTypeOnlineRepository::findAll(FindAllRequest request) const
{
    return getPage<MemoryTypeApiDTO>(QStringLiteral("/memory-types"), request.toJson());
}

QCoro::Task<FindAllResponse<MemoryTypeApiDTO>>
MemoryTypeOnlineRepository::findAllKeepingGood(FindAllRequest request) const
{
    return getGoodItems<MemoryTypeApiDTO>(QStringLiteral("/memory-types"), request.toJson());
}

} // namespace kelvora
