/*
 * Sends the reset-link request for an address through the holder's run.
 */
#include "features/auth/bloc/forgot_password_cubit.h"

#include "services/auth_service.h"

namespace kelvora {

ForgotPasswordCubit::ForgotPasswordCubit(std::shared_ptr<AuthService> auth, QObject *parent)
    : RequestHolder(parent, lateStatesRefused()), m_auth(std::move(auth))
{
}

QCoro::Task<> ForgotPasswordCubit::submit(QString email)
{
    // Copied so that the request owns the service and never reads the cubit once it has started.
    std::shared_ptr<AuthService> auth = m_auth;
    co_await run([auth, email]() { return auth->sendPasswordReset(email); });
}

} // namespace kelvora
