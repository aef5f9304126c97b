#include "repositories/remote_repository/remote_online_repository.h"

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
    for (const QJsonObject &item : objectsOf(response, QStringLiteral("RemoteApiDTO")))
        remotes.append(RemoteApiDTO::fromJson(item));
    co_return remotes;
}

} // namespace kelvora
