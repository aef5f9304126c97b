#include "repositories/user_repository/user_online_repository.h"

namespace kelvora {

QCoro::Task<UserApiDTO> UserOnlineRepository::findOne(QString documentId) const
{
    co_return recordOf<UserApiDTO>(co_await get(pathOf(QStringLiteral("/users"), documentId)),
                                   QStringLiteral("UserApiDTO"));
}

QCoro::Task<> UserOnlineRepository::deleteMe() const
{
    ApiRequest request;
    request.method = "DELETE";
    request.path = QStringLiteral("/users/me");
    // Raw bytes: whatever the body holds, only the status counts.
    request.responseType = ResponseType::bytes;
    co_await send(std::move(request));
}

} // namespace kelvora
