#include "repositories/memory_type_repository/memory_type_online_repository.h"

namespace kelvora {

QCoro::Task<FindAllResponse<MemoryTypeApiDTO>> MemoryTypeOnlineRepository::findAll(FindAllRequest request) const
{
    co_return pageOf<MemoryTypeApiDTO>(co_await get(QStringLiteral("/memory-types"), request.toJson()));
}

} // namespace kelvora
