#pragma once

#include <QCoroTask>
#include <QList>

#include "models/api/dto/remote_api_dto.h"
#include "models/api/requests/create_virtual_remotes_api_request.h"
#include "models/requests/find_all_request.h"
#include "models/responses/find_all_response.h"
#include "repositories/online_repository.h"

namespace kelvora {

// Remotes on the cloud service ("/remotes").
class RemoteOnlineRepository final : private OnlineRepository {
public:
    using OnlineRepository::OnlineRepository;

    QCoro::Task<FindAllResponse<RemoteApiDTO>> findAll(FindAllRequest request) const;
    // As findAll; an item that cannot be read is set aside in the page's `refused`.
    QCoro::Task<FindAllResponse<RemoteApiDTO>> findAllKeepingGood(FindAllRequest request) const;
    // The new virtual remotes in the server's order; the answer must be an
    // array of remote objects.
    QCoro::Task<QList<RemoteApiDTO>> createVirtuals(CreateVirtualRemotesApiRequest request) const;
};

} // namespace kelvora
