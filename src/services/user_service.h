#pragma once

#include <QCoroTask>
#include <memory>

#include "models/api/dto/user_api_dto.h"
#include "models/entities/user.h"

namespace kelvora {

class ApiClient;
class AppDatabase;
class AppService;

// The signed-in user: the local row whose e-mail the secure store keeps.
class UserService final {
public:
    UserService(std::shared_ptr<AppDatabase> db, std::shared_ptr<ApiClient> client, std::shared_ptr<AppService> app);
    UserService(const UserService &) = delete;
    UserService &operator=(const UserService &) = delete;

    // StorageNotFoundFailure without a stored e-mail, DbNotFoundFailure
    // without a row for it.
    QCoro::Task<User> findMe();
    // Deletes the account on the cloud service, then the user's local data;
    // nothing local goes when the server call fails.
    QCoro::Task<> deleteMe();
    // Updates the local user with the record's e-mail, else creates one;
    // gives the row id.
    QCoro::Task<qint64> pullOne(UserApiDTO user);

    // The same, inside a job on the database worker.
    static qint64 pullOne(AppDatabase &db, const UserApiDTO &user);

private:
    std::shared_ptr<AppDatabase> m_db;
    std::shared_ptr<ApiClient> m_client;
    std::shared_ptr<AppService> m_app;
};

} // namespace kelvora
