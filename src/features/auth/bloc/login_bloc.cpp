/*
 * Turns a submitted sign-in into a login request run through the holder's run, and maps a 400
 * answer to invalid credentials.
 */
#include "features/auth/bloc/login_bloc.h"

#include "core/network/api_error.h"
#include "core/utils/async.h"
#include "features/auth/exceptions/failures/login_failures.h"
#include "services/auth_service.h"

namespace kelvora {

LoginBloc::LoginBloc(std::shared_ptr<AuthService> auth, QObject *parent)
    : RequestHolder(parent), m_auth(std::move(auth))
{
}

void LoginBloc::add(LoginSubmitted event)
{
    // add returns void, so the task goes to runDetached instead of being awaited; the event is
    // moved into the coroutine by value.
    runDetached(onLoginSubmitted(std::move(event)));
}

QCoro::Task<> LoginBloc::onLoginSubmitted(LoginSubmitted event)
{
    std::shared_ptr<AuthService> auth = m_auth;
    AuthApiRequest request{event.email, event.password};
    co_await run([auth, request]() { return auth->login(request); },
                 [](const CustomException &, const ApiError *apiError) -> FailurePtr {
                     // Only an answer from the service has a status: a 400 gives
                     // LoginInvalidCredentials, while a 500 or no answer at all gives nullptr,
                     // which keeps the wrapper's failure.
                     if (apiError) {
                         if (auto invalid = loginFailureOf(*apiError))
                             return invalid->clone();
                     }
                     return nullptr;
                 });
}

} // namespace kelvora
