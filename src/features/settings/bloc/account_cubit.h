#pragma once

#include <memory>
#include <optional>

#include <QCoroTask>
#include <QPointer>

#include "core/exceptions/custom_exception.h"
#include "core/presentation/bloc/state_holder.h"
#include "models/entities/user.h"

namespace kelvora {

class AppService;
class AuthService;
class UserService;

enum class AccountLoadStatus { initial, loading, success, failure };
enum class AccountDeleteStatus { initial, loading, success, failure };

struct AccountState {
    AccountLoadStatus loadStatus = AccountLoadStatus::initial;
    AccountDeleteStatus deleteStatus = AccountDeleteStatus::initial;
    std::optional<User> user;
    FailurePtr exception;

    // The statuses and the user change only when given; the exception always
    // does, so every step clears the last failure.
    AccountState copyWith(std::optional<AccountLoadStatus> load, std::optional<AccountDeleteStatus> deletion,
                          std::optional<User> nextUser, FailurePtr error) const;
    bool operator==(const AccountState &o) const;
};

// The account screen's holder: reads the signed-in user and deletes the
// account on the cloud service (then the user's local data); the logout that
// follows a deletion and the debug flag its failure texts follow.
class AccountCubit final : public Cubit<AccountState> {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountCubit)
public:
    AccountCubit(std::shared_ptr<UserService> users, std::shared_ptr<AuthService> auth, std::shared_ptr<AppService> app,
                 QObject *parent = nullptr);

    void load();
    void deleteAccount();
    QCoro::Task<> logout();
    bool debugMode() const;

private:
    static QCoro::Task<> loadUser(QPointer<AccountCubit> self);
    static QCoro::Task<> deleteUser(QPointer<AccountCubit> self);

    std::shared_ptr<UserService> m_users;
    std::shared_ptr<AuthService> m_auth;
    std::shared_ptr<AppService> m_app;
};

} // namespace kelvora
