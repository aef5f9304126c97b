#include "repositories/user_repository/user_offline_repository.h"

#include "core/database/daos/user_dao.h"
#include "core/exceptions/failures/db_failures.h"
#include "core/exceptions/failures/storage_failures.h"
#include "models/api/db/api_dto_to_db.h"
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
    return db.userDao().insertFromServer(toDb(record));
}

qint64 UserOfflineRepository::updateFromServer(AppDatabase &db, const UserApiDTO &record)
{
    return db.userDao().updateFromServer(toDb(record));
}

QCoro::Task<UserDbDTO> UserOfflineRepository::findMe() const
{
    const std::optional<QString> email = co_await serviceLocator().get<AppService>().getCurrentUserEmail();
    co_return co_await onAppDatabase([email](AppDatabase &db) { return findMe(db, email); });
}

QCoro::Task<> UserOfflineRepository::deleteMe() const
{
    const std::optional<QString> email = co_await serviceLocator().get<AppService>().getCurrentUserEmail();
    co_await onAppDatabase([email](AppDatabase &db) { db.userDao().deleteOne(findMe(db, email).id()); });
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
