/*
 * Binds each account route name to a factory that makes its screen when the route opens, taking
 * services from the global locator at that moment.
 */
#include "app/routing/screen_binding.h"
#include "core/presentation/screens/email_sent_screen.h"
#include "features/auth/email_confirmation.h"
#include "features/auth/presentation/screens/email_confirmed_screen.h"
#include "features/auth/presentation/screens/forgot_password_screen.h"
#include "features/auth/presentation/screens/login_screen.h"
#include "features/auth/presentation/screens/register_screen.h"
#include "features/auth/presentation/screens/reset_password_screen.h"
#include "features/auth/presentation/screens/welcome_screen.h"
#include "services/app_service.h"
#include "services/auth_service.h"

namespace kelvora {

// The first start and the account forms.
void bindAuthScreens(AppRouter::ScreenBindings &screens)
{
    // The welcome screen receives a callback that stores "false" as the first-launch flag, which
    // moves later signed-out navigation from the welcome route to the login route.
    bindScreen(screens, WelcomeRoute::name, [] {
        return new WelcomeScreen(
            [app = serviceLocator().getShared<AppService>()] { return app->setFirstLaunch(QStringLiteral("false")); });
    });
    bindScreen(screens, LoginRoute::name, [] { return new LoginScreen(serviceLocator().getShared<AuthService>()); });
    bindScreen(screens, RegisterRoute::name,
               [] { return new RegisterScreen(serviceLocator().getShared<AuthService>()); });
    bindScreen(screens, ForgotPasswordRoute::name,
               [] { return new ForgotPasswordScreen(serviceLocator().getShared<AuthService>()); });
    // Only the subtitle from the route's arguments reaches the screen.
    bindScreenWithArgs<EmailSentRouteArgs>(screens, EmailSentRoute::name, [](const EmailSentRouteArgs &args) {
        return new EmailSentScreen(args.subtitle);
    });
    bindScreen(screens, EmailConfirmedRoute::name, [] {
        // The confirmation screen gets a callback that signs in through the AuthService captured
        // when the screen was made.
        return new EmailConfirmedScreen(
            [auth = serviceLocator().getShared<AuthService>()] { return signInAfterConfirmation(auth); });
    });
    // Without a code (a link that had none) the screen refuses the new password.
    bindScreen(screens, ResetPasswordRoute::name, [](const PageRouteInfo &route) {
        // argsAs yields null when the route carries no ResetPasswordRouteArgs, which also ends as
        // no code.
        const auto *args = route.argsAs<ResetPasswordRouteArgs>();
        return new ResetPasswordScreen(serviceLocator().getShared<AuthService>(), args ? args->code : std::nullopt);
    });
}

} // namespace kelvora
