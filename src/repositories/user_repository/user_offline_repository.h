#pragma once

#include <QCoroTask>

#include "models/api/dto/user_api_dto.h"
#include "models/db/dto/board_db_dtos.h"

namespace kelvora {

class AppDatabase;

// Users in the local database (static forms: on the database worker).
class UserOfflineRepository final {
public:
    // The row of the signed-in user's e-mail; throws StorageNotFoundFailure
    // without an e-mail and DbNotFoundFailure without a row.
    static UserDbDTO findMe(AppDatabase &db, const std::optional<QString> &email);
    static bool exists(AppDatabase &db, const QString &email);
    static qint64 createFromServer(AppDatabase &db, const UserApiDTO &record);
    static qint64 updateFromServer(AppDatabase &db, const UserApiDTO &record);

    // The signed-in user: the e-mail that the application state keeps.
    QCoro::Task<UserDbDTO> findMe() const;
    // Removes the signed-in user with its memories and board entries.
    QCoro::Task<> deleteMe() const;
    QCoro::Task<bool> exists(QString email) const;
    QCoro::Task<qint64> createFromServer(UserApiDTO record) const;
    QCoro::Task<qint64> updateFromServer(UserApiDTO record) const;
};

} // namespace kelvora
