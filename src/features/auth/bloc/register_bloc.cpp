/*
 * Registers an account and then stores its credentials for the sign-in after confirmation, both as
 * one request in the holder's run; a user-already-exists answer becomes its own failure.
 */
#include "features/auth/bloc/register_bloc.h"

#include "core/network/api_error.h"
#include "core/utils/async.h"
#include "features/auth/exceptions/failures/register_failures.h"
#include "services/auth_service.h"

namespace kelvora {

RegisterBloc::RegisterBloc(std::shared_ptr<AuthService> auth, QObject *parent)
    : RequestHolder(parent), m_auth(std::move(auth))
{
}

void RegisterBloc::add(RegisterSubmitted event)
{
    runDetached(onRegisterSubmitted(std::move(event)));
}

QCoro::Task<> RegisterBloc::registerAndKeep(std::shared_ptr<AuthService> auth, RegisterSubmitted event)
{
    // The order matters: a failed registration throws here, before any credentials are kept.
    co_await auth->registerUser(
        RegisterApiRequest{event.email, event.email, event.password, event.companyName, event.country});
    co_await auth->savePendingCredentials(event.email, event.password);
}

QCoro::Task<> RegisterBloc::onRegisterSubmitted(RegisterSubmitted event)
{
    std::shared_ptr<AuthService> auth = m_auth;
    // The static helper and the by-value captures keep the running request off the bloc's members.
    co_await run([auth, event]() { return registerAndKeep(auth, event); },
                 [](const CustomException &, const ApiError *apiError) -> FailurePtr {
                     if (apiError) {
                         // Read from the answer body alone, whatever its status.
                         if (auto exists = registerFailureOf(*apiError))
                             return exists->clone();
                     }
                     return nullptr;
                 });
}

} // namespace kelvora
