#pragma once

#include <QCoroTask>

#include "models/api/dto/user_api_dto.h"
#include "models/db/dto/board_db_dtos.h"
#include "repositories/offline_repository.h"

namespace kelvora {

class AppDatabase;
struct UserCompanion;

// Users in the local database (static forms: on the database worker).
class UserOfflineRepository final : private OfflineRepository {
public:
    using OfflineRepository::OfflineRepository;

    // The row of a record the cloud service sent: server ids and dates and the account; the username column takes the
    // e-mail, not the received username.
    static UserCompanion toRow(const UserApiDTO &record);

    // The row of the signed-in user's e-mail; throws StorageNotFoundFailure
    // without an e-mail and DbNotFoundFailure without a row.
    static UserDbDTO findMe(AppDatabase &db, const std::optional<QString> &email);
    static bool exists(AppDatabase &db, const QString &email);
    static qint64 createFromServer(AppDatabase &db, const UserApiDTO &record);
    static qint64 updateFromServer(AppDatabase &db, const UserApiDTO &record);

    // The signed-in user by the e-mail that the application state keeps (the
    // caller reads it there).
    QCoro::Task<UserDbDTO> findMe(std::optional<QString> email) const;
    // Removes the signed-in user with its memories and board entries.
    QCoro::Task<> deleteMe(std::optional<QString> email) const;
    QCoro::Task<bool> exists(QString email) const;
    QCoro::Task<qint64> createFromServer(UserApiDTO record) const;
    QCoro::Task<qint64> updateFromServer(UserApiDTO record) const;
};

} // namespace kelvora
