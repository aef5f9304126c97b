#pragma once

#include "models/api/dto/memory_api_dto.h"
#include "models/api/dto/memory_simple_api_dto.h"
#include "models/api/requests/create_memory_api_request.h"
#include "models/api/requests/update_memory_api_request.h"
#include "repositories/document_online_repository.h"

namespace kelvora {

// Receiver memories on the cloud service. Errors of the client and of the
// readers reach the caller unchanged.
class MemoryOnlineRepository final
    : public DocumentOnlineRepository<MemoryOnlineRepository, MemorySimpleApiDTO, MemoryApiDTO, CreateMemoryApiRequest,
                                      UpdateMemoryApiRequest> {
public:
    using DocumentOnlineRepository::DocumentOnlineRepository;

    static QString collection() { return QStringLiteral("/memories"); }
    static QString record() { return QStringLiteral("MemoryApiDTO"); }
};

} // namespace kelvora
