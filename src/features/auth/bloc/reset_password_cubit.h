#pragma once

#include <memory>

#include "core/presentation/bloc/request_holder.h"

namespace kelvora {

class AuthService;

enum class ResetPasswordStatus { initial, loading, success, failure };
using ResetPasswordState = RequestState<ResetPasswordStatus>;

// Sets a new password with the code of a reset link.
class ResetPasswordCubit final : public RequestHolder<ResetPasswordStatus> {
public:
    explicit ResetPasswordCubit(std::shared_ptr<AuthService> auth, QObject *parent = nullptr);

    QCoro::Task<> submit(QString code, QString password, QString passwordConfirmation);
    // Where the screen goes after any outcome.
    bool isSignedIn() const;

private:
    std::shared_ptr<AuthService> m_auth;
};

} // namespace kelvora
