/*
 * Keeps users in the local database, looked up and matched by e-mail. Each static form does its
 * work at once on the AppDatabase it receives. Each coroutine form copies its arguments into a
 * lambda that calls the matching static form, and hands that lambda with the repository's database
 * to onAppDatabase. toRow turns a record the cloud service sent into the row that createFromServer
 * and updateFromServer pass to the user DAO.
 */
#include "repositories/user_repository/user_offline_repository.h"

#include "core/database/daos/user_dao.h"
#include "core/database/tables/row_records.h"
#include "core/exceptions/failures/db_failures.h"
#include "core/exceptions/failures/storage_failures.h"
#include "repositories/offline_database.h"

namespace kelvora {

UserDbDTO UserOfflineRepository::findMe(AppDatabase &db, const std::optional<QString> &email)
{
    // The e-mail is checked before the database is touched, so a missing e-mail fails with the
    // storage failure even when a user row exists.
    if (!email)
        throw StorageNotFoundFailure(QStringLiteral("No current user email found in local storage."));
    const auto row = db.userDao().findOneBy("email", *email);
    if (!row)
        throw DbNotFoundFailure(QStringLiteral("No user found in local database"));
    return UserDbDTO::fromDb(*row);
}

bool UserOfflineRepository::exists(AppDatabase &db, const QString &email)
{
    return db.userDao().findOneBy("email", email).has_value();
}

qint64 UserOfflineRepository::createFromServer(AppDatabase &db, const UserApiDTO &record)
{
    return db.userDao().insertFromServer(toRow(record));
}

qint64 UserOfflineRepository::updateFromServer(AppDatabase &db, const UserApiDTO &record)
{
    return db.userDao().updateFromServer(toRow(record));
}

QCoro::Task<UserDbDTO> UserOfflineRepository::findMe(std::optional<QString> email) const
{
    co_return co_await onAppDatabase(database(), [email](AppDatabase &db) { return findMe(db, email); });
}

QCoro::Task<> UserOfflineRepository::deleteMe(std::optional<QString> email) const
{
    // The lookup and the delete run in one lambda, so a failed lookup throws before anything is
    // deleted and the same failures as findMe reach the caller.
    co_await onAppDatabase(database(), [email](AppDatabase &db) { db.userDao().deleteOne(findMe(db, email).id()); });
}

QCoro::Task<bool> UserOfflineRepository::exists(QString email) const
{
    // This function has no co_ keyword, so it is not a coroutine and returns the task from
    // onAppDatabase as it is.
    return onAppDatabase(database(), [email](AppDatabase &db) { return exists(db, email); });
}

QCoro::Task<qint64> UserOfflineRepository::createFromServer(UserApiDTO record) const
{
    return onAppDatabase(database(), [record](AppDatabase &db) { return createFromServer(db, record); });
}

QCoro::Task<qint64> UserOfflineRepository::updateFromServer(UserApiDTO record) const
{
    return onAppDatabase(database(), [record](AppDatabase &db) { return updateFromServer(db, record); });
}

UserCompanion UserOfflineRepository::toRow(const UserApiDTO &record)
{
    const auto &f = record.fields();
    UserCompanion row;
    row.serverId = f.id;
    row.serverDocumentId = f.documentId;
    row.createdAtServer = f.createdAt;
    row.updatedAtServer = f.updatedAt;
    row.username = f.email;
    row.active = f.active;
    row.firstname = f.firstname;
    row.lastname = f.lastname;
    row.email = f.email;
    row.role = f.role;
    row.hasCloud = f.hasCloud;
    return row;
}

} // namespace kelvora
