#include "features/auth/email_confirmation.h"

#include "services/auth_service.h"

namespace kelvora {

QCoro::Task<bool> signInAfterConfirmation(std::shared_ptr<AuthService> auth)
{
    if (auth->status() == AuthenticationStatus::authenticated)
        co_return true;
    auto call = auth->loginWithPendingCredentials();
    co_return co_await std::move(call);
}

} // namespace kelvora
