/*
 * Resolves the signed-in user from the e-mail the app service reports and the offline repository's
 * row for that e-mail, and stores user records pulled from the cloud. deleteMe reads the local row
 * first, so a missing e-mail or row fails before the server is called; then it deletes on the
 * server and only after that locally. The task overload of pullOne hands its work to the static
 * overload, which runs on the database worker.
 */
#include "services/user_service.h"

#include <QLoggingCategory>

#include "repositories/offline_database.h"
#include "repositories/user_repository/user_repository.h"
#include "services/app_service.h"

namespace kelvora {

// The third argument enables only fatal messages by default, so the qCDebug lines below stay
// silent unless logging rules turn this category on.
Q_LOGGING_CATEGORY(lcUserService, "kelvora.users", QtFatalMsg)

UserService::UserService(std::shared_ptr<AppDatabase> db, std::shared_ptr<ApiClient> client,
                         std::shared_ptr<AppService> app)
    : m_db(std::move(db)), m_client(std::move(client)), m_app(std::move(app))
{
}

QCoro::Task<User> UserService::findMe()
{
    const std::optional<QString> email = co_await m_app->getCurrentUserEmail();
    const UserDbDTO row = co_await UserRepository::offline(*m_db).findMe(email);
    const User user = User::fromDTO(row);
    qCDebug(lcUserService) << "Current user fetched:" << user.id;
    co_return user;
}

QCoro::Task<> UserService::deleteMe()
{
    // Fails as findMe does, before anything is sent.
    const std::optional<QString> email = co_await m_app->getCurrentUserEmail();
    const UserDbDTO user = co_await UserRepository::offline(*m_db).findMe(email);
    co_await UserRepository::online(*m_client).deleteMe();
    co_await UserRepository::offline(*m_db).deleteMe(email);
    // The id logged comes from the row read before the deletes, since the local row no longer
    // exists here.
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
    return onAppDatabase(*m_db, [user = std::move(user)](AppDatabase &db) { return pullOne(db, user); });
}

} // namespace kelvora
