/*
 * Runs the settings menu's password reset through the inherited run. It reads the signed-in user's
 * e-mail, throws a std::runtime_error when there is none, and otherwise asks the auth service to
 * send a reset to it. The debug switch and logout are forwarded to the services.
 */
#include "features/settings/cubits/settings_cubit.h"

#include <stdexcept>

#include "services/app_service.h"
#include "services/auth_service.h"

namespace kelvora {

namespace {

QCoro::Task<> resetForCurrentUser(std::shared_ptr<AuthService> auth, std::shared_ptr<AppService> app)
{
    // Named first: g++ 12 destroys the temporaries of a co_await expression
    // twice when the awaited task throws.
    auto reading = app->getCurrentUserEmail();
    const std::optional<QString> email = co_await std::move(reading);
    // A missing e-mail stops here, before any reset request is made.
    if (!email)
        throw std::runtime_error("No user email found");
    auto request = auth->sendPasswordReset(*email);
    co_await std::move(request);
}

} // namespace

SettingsCubit::SettingsCubit(std::shared_ptr<AuthService> auth, std::shared_ptr<AppService> app, QObject *parent)
    : RequestHolder(parent, lateStatesRefused()), m_auth(std::move(auth)), m_app(std::move(app))
{
}

QCoro::Task<> SettingsCubit::sendPasswordReset()
{
    // Copies of the pointers go into the lambda, so the services outlive this call for as long as
    // the lambda holds them.
    std::shared_ptr<AuthService> auth = m_auth;
    std::shared_ptr<AppService> app = m_app;
    // Named and then awaited, the same way as in resetForCurrentUser.
    auto call = run([auth, app]() { return resetForCurrentUser(auth, app); });
    co_await std::move(call);
}

bool SettingsCubit::debugMode() const
{
    return m_app->debugMode();
}

void SettingsCubit::setDebugMode(bool on)
{
    m_app->setDebugMode(on);
}

QCoro::Task<> SettingsCubit::logout()
{
    // The auth service's task is returned as is, with no coroutine frame of its own.
    return m_auth->logout();
}

} // namespace kelvora
