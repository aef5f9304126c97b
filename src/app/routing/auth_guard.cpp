/*
 * A route guard that lets signed-in users through and sends everyone else to the welcome or login
 * route, chosen by AppService's first-launch flag.
 */
#include "app/routing/auth_guard.h"

#include "core/di/service_locator.h"
#include "core/routing/app_routes.h"
#include "services/app_service.h"
#include "services/auth_status_source.h"

namespace kelvora {

namespace {
bool isSignedIn()
{
    // Without a sign-in service nobody can be signed in.
    return serviceLocator().isRegistered<AuthStatusSource>() &&
           serviceLocator().get<AuthStatusSource>().status() == AuthenticationStatus::authenticated;
}
} // namespace

QCoro::Task<> AuthGuard::onNavigation(std::shared_ptr<NavigationResolver> resolver, QPointer<AppRouter>)
{
    if (isSignedIn()) {
        resolver->next();
        co_return;
    }
    // Reached only when signed out; AppService must be registered, and the redirect waits for the
    // flag's read.
    auto appService = serviceLocator().getShared<AppService>();
    const bool firstLaunch = co_await appService->isFirstLaunch();
    if (firstLaunch)
        resolver->redirect(WelcomeRoute());
    else
        resolver->redirect(LoginRoute());
}

} // namespace kelvora
