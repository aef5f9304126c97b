#pragma once

#include "features/auth/auth_form_holder.h"

namespace kelvora {

enum class ResetPasswordStatus { initial, loading, success, failure };
using ResetPasswordState = AuthFormState<ResetPasswordStatus>;

// Sets a new password with the code of a reset link.
class ResetPasswordCubit final : public AuthFormHolder<ResetPasswordStatus> {
public:
    explicit ResetPasswordCubit(std::shared_ptr<AuthService> auth, QObject *parent = nullptr);

    QCoro::Task<> submit(QString code, QString password, QString passwordConfirmation);
};

} // namespace kelvora
