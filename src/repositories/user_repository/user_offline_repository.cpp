#include "repositories/user_repository/user_offline_repository.h"

#include "core/database/daos/user_dao.h"
#include "core/exceptions/failures/db_failures.h"
#include "core/exceptions/failures/storage_failures.h"
#include "repositories/offline_database.h"
#include "services/app_service.h"

namespace kelvora {

UserDbDTO UserOfflineRepository::findMe(AppDatabase &db, const std::optional<QString> &email)
{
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
    return db.userDao().insertFromServer(record.toDb());
}

qint64 UserOfflineRepository::updateFromServer(AppDatabase &db, const UserApiDTO &record)
{
    return db.userDao().updateFromServer(record.toDb());
}

QCoro::Task<UserDbDTO> UserOfflineRepository::findMe() const
{
    const std::optional<QString> email = co_await serviceLocator().get<AppService>().getCurrentUserEmail();
    // Named first: g++ 12 destroys a lambda made inside a co_await expression
    // twice, which frees its captured text twice.
    QCoro::Task<UserDbDTO> found = onAppDatabase([email](AppDatabase &db) { return findMe(db, email); });
    co_return co_await std::move(found);
}

QCoro::Task<> UserOfflineRepository::deleteMe() const
{
    const std::optional<QString> email = co_await serviceLocator().get<AppService>().getCurrentUserEmail();
    QCoro::Task<> deletion =
        onAppDatabase([email](AppDatabase &db) { db.userDao().deleteOne(findMe(db, email).id()); });
    co_await std::move(deletion);
}

QCoro::Task<bool> UserOfflineRepository::exists(QString email) const
{
    return onAppDatabase([email](AppDatabase &db) { return exists(db, email); });
}

QCoro::Task<qint64> UserOfflineRepository::createFromServer(UserApiDTO record) const
{
    return onAppDatabase([record](AppDatabase &db) { return createFromServer(db, record); });
}

QCoro::Task<qint64> UserOfflineRepository::updateFromServer(UserApiDTO record) const
{
    return onAppDatabase([record](AppDatabase &db) { return updateFromServer(db, record); });
}

} // namespace kelvora
