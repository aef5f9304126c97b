/*
 * Backs the settings menu. sendPasswordReset runs through the inherited run, which reads the
 * signed-in user's e-mail and asks the auth service to send a password reset to it. The debug
 * switch and logout go straight to the app and auth services.
 */
#include "features/settings/bloc/settings_cubit.h"

#include "core/exceptions/failures/unknown_failure.h"
#include "services/app_service.h"
#include "services/auth_service.h"

namespace kelvora {

namespace {

QCoro::Task<> resetForCurrentUser(std::shared_ptr<AuthService> auth, std::shared_ptr<AppService> app)
{
    // An absent e-mail throws before any reset is requested.
    const std::optional<QString> email = co_await app->getCurrentUserEmail();
    if (!email)
        throw UnknownFailure(QStringLiteral("No user email found"));
    co_await auth->sendPasswordReset(*email);
}

} // namespace

SettingsCubit::SettingsCubit(std::shared_ptr<AuthService> auth, std::shared_ptr<AppService> app, QObject *parent)
    : RequestHolder(parent, lateStatesRefused()), m_auth(std::move(auth)), m_app(std::move(app))
{
}

QCoro::Task<> SettingsCubit::sendPasswordReset()
{
    // The lambda holds its own copies of the service pointers, so the services stay alive as long
    // as the lambda does.
    std::shared_ptr<AuthService> auth = m_auth;
    std::shared_ptr<AppService> app = m_app;
    co_await run([auth, app]() { return resetForCurrentUser(auth, app); });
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
    // Not a coroutine: the auth service's task is handed back unchanged, and the caller awaits it.
    return m_auth->logout();
}

} // namespace kelvora
