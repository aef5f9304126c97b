#pragma once

#include <QCoroTask>

#include "models/api/dto/memory_api_dto.h"
#include "models/api/dto/memory_simple_api_dto.h"
#include "models/api/requests/create_memory_api_request.h"
#include "models/api/requests/update_memory_api_request.h"
#include "models/requests/find_all_request.h"
#include "models/responses/find_all_response.h"
#include "repositories/online_repository.h"

namespace kelvora {

// Receiver memories on the cloud service ("/memories").
class MemoryOnlineRepository final : private OnlineRepository {
public:
    QCoro::Task<FindAllResponse<MemorySimpleApiDTO>> findAll(FindAllRequest request) const;
    QCoro::Task<MemoryApiDTO> findOne(QString documentId) const;
    QCoro::Task<MemoryApiDTO> create(CreateMemoryApiRequest request) const;
    // PUT to the request's document id.
    QCoro::Task<MemoryApiDTO> update(UpdateMemoryApiRequest request) const;
};

} // namespace kelvora
