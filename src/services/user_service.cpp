#include "services/user_service.h"

#include <QLoggingCategory>

#include "core/di/service_locator.h"
#include "repositories/offline_database.h"
#include "repositories/user_repository/user_repository.h"
#include "services/app_service.h"

namespace kelvora {

Q_LOGGING_CATEGORY(lcUserService, "kelvora.users", QtFatalMsg)

QCoro::Task<User> UserService::findMe()
{
    const std::optional<QString> email = co_await serviceLocator().get<AppService>().getCurrentUserEmail();
    const UserDbDTO row = co_await UserRepository::offline().findMe(email);
    const User user = User::fromDTO(row);
    qCDebug(lcUserService) << "Current user fetched:" << user.id;
    co_return user;
}

QCoro::Task<> UserService::deleteMe()
{
    // Fails as findMe does, before anything is sent.
    const std::optional<QString> email = co_await serviceLocator().get<AppService>().getCurrentUserEmail();
    const UserDbDTO user = co_await UserRepository::offline().findMe(email);
    co_await UserRepository::online().deleteMe();
    co_await UserRepository::offline().deleteMe(email);
    qCDebug(lcUserService) << "Current user deleted:" << user.id();
}

qint64 UserService::pullOne(AppDatabase &db, const UserApiDTO &user)
{
    if (UserOfflineRepository::exists(db, user.email()))
        return UserOfflineRepository::updateFromServer(db, user);
    return UserOfflineRepository::createFromServer(db, user);
}

QCoro::Task<qint64> UserService::pullOne(UserApiDTO user)
{
    // The lookup and the write in one job: no other write comes between them.
    return onAppDatabase([user = std::move(user)](AppDatabase &db) { return pullOne(db, user); });
}

} // namespace kelvora
