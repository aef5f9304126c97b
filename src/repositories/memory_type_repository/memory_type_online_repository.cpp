#include "repositories/memory_type_repository/memory_type_online_repository.h"

#include "repositories/memory_type_repository/memory_type_abstract_repository.h"
#include "repositories/memory_type_repository/memory_type_offline_repository.h"

namespace kelvora {

static_assert(MemoryTypeAbstractRepository<MemoryTypeOnlineRepository>);
static_assert(MemoryTypeAbstractRepository<MemoryTypeOfflineRepository>);

QCoro::Task<FindAllResponse<MemoryTypeApiDTO>> MemoryTypeOnlineRepository::findAll(FindAllRequest request) const
{
    co_return pageOf<MemoryTypeApiDTO>(co_await get(QStringLiteral("/memory-types"), request.toJson()));
}

} // namespace kelvora
