#pragma once

#include <memory>
#include <optional>

#include <QCoroTask>
#include <QPointer>

#include "core/exceptions/custom_exception.h"
#include "core/presentation/bloc/state_holder.h"
#include "models/entities/user.h"

namespace kelvora {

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
// account on the cloud service (then the user's local data).
class AccountCubit final : public Cubit<AccountState> {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountCubit)
public:
    explicit AccountCubit(std::shared_ptr<UserService> users, QObject *parent = nullptr);

    void load();
    void deleteAccount();

private:
    static QCoro::Task<> loadUser(QPointer<AccountCubit> self);
    static QCoro::Task<> deleteUser(QPointer<AccountCubit> self);

    std::shared_ptr<UserService> m_users;
};

} // namespace kelvora
