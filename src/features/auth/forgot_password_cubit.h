#pragma once

#include "features/auth/auth_form_holder.h"

namespace kelvora {

enum class ForgotPasswordStatus { initial, loading, success, failure };
using ForgotPasswordState = AuthFormState<ForgotPasswordStatus>;

// Asks the cloud service to mail a reset link to an address.
class ForgotPasswordCubit final : public AuthFormHolder<ForgotPasswordStatus> {
public:
    explicit ForgotPasswordCubit(std::shared_ptr<AuthService> auth, QObject *parent = nullptr);

    QCoro::Task<> submit(QString email);
};

} // namespace kelvora
