#pragma once

#include <QCoroTask>

#include "models/api/dto/memory_type_api_dto.h"
#include "models/requests/find_all_request.h"
#include "models/responses/find_all_response.h"
#include "repositories/online_repository.h"

namespace kelvora {

// Memory types on the cloud service ("/memory-types").
class MemoryTypeOnlineRepository final : private OnlineRepository {
public:
    using OnlineRepository::OnlineRepository;

    QCoro::Task<FindAllResponse<MemoryTypeApiDTO>> findAll(FindAllRequest request) const;
    // As findAll; an item that cannot be read is set aside in the page's `refused`.
    QCoro::Task<FindAllResponse<MemoryTypeApiDTO>> findAllKeepingGood(FindAllRequest request) const;
};

} // namespace kelvora
