#pragma once

#include <memory>

#include "core/presentation/bloc/request_holder.h"

namespace kelvora {

class AuthService;

enum class ForgotPasswordStatus { initial, loading, success, failure };
using ForgotPasswordState = RequestState<ForgotPasswordStatus>;

// Asks the cloud service to mail a reset link to an address.
class ForgotPasswordCubit final : public RequestHolder<ForgotPasswordStatus> {
public:
    explicit ForgotPasswordCubit(std::shared_ptr<AuthService> auth, QObject *parent = nullptr);

    QCoro::Task<> submit(QString email);

private:
    std::shared_ptr<AuthService> m_auth;
};

} // namespace kelvora
