/*
 * Runs the password reset with a link's code, and tells the screen whether a user is signed in.
 */
#include "features/auth/bloc/reset_password_cubit.h"

#include "services/auth_service.h"

namespace kelvora {

ResetPasswordCubit::ResetPasswordCubit(std::shared_ptr<AuthService> auth, QObject *parent)
    : RequestHolder(parent, lateStatesRefused()), m_auth(std::move(auth))
{
}

QCoro::Task<> ResetPasswordCubit::submit(QString code, QString password, QString passwordConfirmation)
{
    // Copies owned by the request, not read from the cubit.
    std::shared_ptr<AuthService> auth = m_auth;
    co_await run([auth, code, password, passwordConfirmation]() {
        return auth->resetPassword(code, password, passwordConfirmation);
    });
}

bool ResetPasswordCubit::isSignedIn() const
{
    // Read at the moment of the call, not kept from the request.
    return m_auth->status() == AuthenticationStatus::authenticated;
}

} // namespace kelvora
