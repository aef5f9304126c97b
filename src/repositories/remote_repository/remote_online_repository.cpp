/*
 * Calls the cloud service's remote endpoints. Both list calls GET "/remotes" with the request as
 * query, and large answers are read on a pool thread. findAll fails on any unreadable item, while
 * findAllKeepingGood sets such items aside. createVirtuals posts a request and checks the code of
 * each remote it gets back.
 */
#include "repositories/remote_repository/remote_online_repository.h"

#include "models/api/json_record_error.h"
#include "models/entities/remote.h"

namespace kelvora {

QCoro::Task<FindAllResponse<RemoteApiDTO>> RemoteOnlineRepository::findAll(FindAllRequest request) const
{
    return getPage<RemoteApiDTO>(QStringLiteral("/remotes"), request.toJson());
}

QCoro::Task<FindAllResponse<RemoteApiDTO>> RemoteOnlineRepository::findAllKeepingGood(FindAllRequest request) const
{
    return getGoodItems<RemoteApiDTO>(QStringLiteral("/remotes"), request.toJson());
}

QCoro::Task<QList<RemoteApiDTO>> RemoteOnlineRepository::createVirtuals(CreateVirtualRemotesApiRequest request) const
{
    const ApiResponse response = co_await post(QStringLiteral("/remotes/create-virtual"), request.toJson());
    QList<RemoteApiDTO> remotes;
    for (const QJsonObject &item : objectsOf(response, QStringLiteral("RemoteApiDTO"))) {
        RemoteApiDTO remote = RemoteApiDTO::fromJson(item);
        // Made to be written to a receiver at once: a code none takes is refused here.
        if (!Remote::codeValue(remote.fields().code))
            throw JsonRecordError(QStringLiteral("RemoteApiDTO"), QStringLiteral("code"),
                                  QStringLiteral("is no remote code from 1 to 16777215"));
        remotes.append(std::move(remote));
    }
    co_return remotes;
}

} // namespace kelvora
