#pragma once

#include <QCoroTask>

#include "models/api/dto/user_api_dto.h"
#include "repositories/online_repository.h"

namespace kelvora {

// User accounts on the cloud service ("/users").
class UserOnlineRepository final : private OnlineRepository {
public:
    using OnlineRepository::OnlineRepository;

    QCoro::Task<UserApiDTO> findOne(QString documentId) const;
    // Deletes the signed-in account; the answer's body is not read, any
    // status outside 200..299 fails.
    QCoro::Task<> deleteMe() const;
};

} // namespace kelvora
