/*
 * Holds the account screen's state and runs two detached jobs, started from load and
 * deleteAccount: loading the signed-in user and deleting the account. Each job first emits its
 * loading status and then awaits the user service inside ErrorUtils::runWithErrorHandling. It then
 * emits success, or failure with a cloned error, unless the cubit was destroyed meanwhile. Load
 * and delete keep separate statuses in one AccountState. logout and debugMode only forward to
 * their services.
 */
#include "features/settings/bloc/account_cubit.h"

#include "core/utils/async.h"
#include "core/utils/error_utils.h"
#include "services/app_service.h"
#include "services/auth_service.h"
#include "services/user_service.h"

namespace kelvora {

namespace {

bool sameUser(const User &a, const User &b)
{
    // Compares the listed User fields one by one; operator== uses this, so fields not listed here
    // never make two states differ.
    return a.id == b.id && a.firstname == b.firstname && a.lastname == b.lastname && a.email == b.email &&
           a.createdAt == b.createdAt && a.updatedAt == b.updatedAt && a.role == b.role && a.hasCloud == b.hasCloud;
}

} // namespace

AccountState AccountState::copyWith(std::optional<AccountLoadStatus> load, std::optional<AccountDeleteStatus> deletion,
                                    std::optional<User> nextUser, FailurePtr error) const
{
    // Starts from a copy; only the arguments given overwrite fields, except the exception, which
    // is always replaced.
    AccountState copy = *this;
    if (load)
        copy.loadStatus = *load;
    if (deletion)
        copy.deleteStatus = *deletion;
    if (nextUser)
        copy.user = std::move(nextUser);
    copy.exception = std::move(error);
    return copy;
}

bool AccountState::operator==(const AccountState &o) const
{
    // Two absent users are equal, and one present with one absent are not. Only when both are
    // present does sameUser decide.
    const bool users = user.has_value() == o.user.has_value() && (!user || sameUser(*user, *o.user));
    return loadStatus == o.loadStatus && deleteStatus == o.deleteStatus && users && exception == o.exception;
}

AccountCubit::AccountCubit(std::shared_ptr<UserService> users, std::shared_ptr<AuthService> auth,
                           std::shared_ptr<AppService> app, QObject *parent)
    : Cubit<AccountState>(AccountState{}, parent), m_users(std::move(users)), m_auth(std::move(auth)),
      m_app(std::move(app))
{
}

void AccountCubit::load()
{
    // runDetached starts the task without waiting for it. Passing this as a QPointer lets the task
    // see later whether the cubit still exists.
    runDetached(loadUser(this));
}

void AccountCubit::deleteAccount()
{
    runDetached(deleteUser(this));
}

QCoro::Task<> AccountCubit::loadUser(QPointer<AccountCubit> self)
{
    // The cubit is used directly here because nothing has been awaited yet and load called this
    // synchronously.
    self->safeEmit(self->state().copyWith(AccountLoadStatus::loading, std::nullopt, std::nullopt, {}));
    // The shared_ptr is copied so the service stays alive through the await even if the cubit is
    // destroyed.
    const std::shared_ptr<UserService> users = self->m_users;
    std::optional<User> user;
    FailurePtr failure;
    co_await ErrorUtils::runWithErrorHandling(
        [users, &user]() -> QCoro::Task<> { user = co_await users->findMe(); },
        [&failure](const CustomException &error, const ApiError *) { failure = error.clone(); });
    // After the await the cubit may be gone, and the QPointer is then null, so nothing is emitted.
    if (!self)
        co_return;
    if (failure)
        self->safeEmit(self->state().copyWith(AccountLoadStatus::failure, std::nullopt, std::nullopt, failure));
    else
        self->safeEmit(self->state().copyWith(AccountLoadStatus::success, std::nullopt, std::move(user), {}));
}

QCoro::Task<> AccountCubit::deleteUser(QPointer<AccountCubit> self)
{
    self->safeEmit(self->state().copyWith(std::nullopt, AccountDeleteStatus::loading, std::nullopt, {}));
    const std::shared_ptr<UserService> users = self->m_users;
    FailurePtr failure;
    co_await ErrorUtils::runWithErrorHandling(
        users->deleteMe(), [&failure](const CustomException &error, const ApiError *) { failure = error.clone(); });
    if (!self)
        co_return;
    if (failure)
        self->safeEmit(self->state().copyWith(std::nullopt, AccountDeleteStatus::failure, std::nullopt, failure));
    else
        self->safeEmit(self->state().copyWith(std::nullopt, AccountDeleteStatus::success, std::nullopt, {}));
}

QCoro::Task<> AccountCubit::logout()
{
    // Returns the service's task without awaiting it; the caller awaits it.
    return m_auth->logout();
}

bool AccountCubit::debugMode() const
{
    return m_app->debugMode();
}

} // namespace kelvora
