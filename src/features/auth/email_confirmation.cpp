/*
 * Signs in after an e-mail confirmation unless a user already is; any exception the sign-in throws
 * reaches the caller.
 */
#include "features/auth/email_confirmation.h"

#include "services/auth_service.h"

namespace kelvora {

QCoro::Task<bool> signInAfterConfirmation(std::shared_ptr<AuthService> auth)
{
    if (auth->status() == AuthenticationStatus::authenticated)
        co_return true;
    co_return co_await auth->loginWithPendingCredentials();
}

} // namespace kelvora
