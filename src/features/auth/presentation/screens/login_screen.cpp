/*
 * Shows the sign-in form, sends its values to the bloc as events, and pushes the forgot-password
 * and registration screens from its links. The bloc's states drive the busy state, a toast on
 * failure and, on success, the synchronisation screen.
 */
#include "features/auth/presentation/screens/login_screen.h"

#include "core/presentation/widgets/failure_toast.h"
#include "core/routing/app_router.h"
#include "features/auth/bloc/login_bloc.h"
#include "features/auth/presentation/widgets/login_form.h"

namespace kelvora {

LoginScreen::LoginScreen(std::shared_ptr<AuthService> auth, QWidget *parent)
    : AuthFormScreen(QStringLiteral("features.auth.presentation.screens.login.title"),
                     QStringLiteral("features.auth.presentation.screens.login.subtitle"),
                     new LoginForm(
                         [this](const QString &email, const QString &password) {
                             // The empty braces fill the LoginEvent base; m_bloc is set by the
                             // time the form can submit.
                             m_bloc->add(LoginSubmitted{{}, email, password});
                         },
                         [this] {
                             // Both links act only while this screen is shown, so a covered form
                             // cannot push.
                             if (AppRouter *router = routerWhileShown())
                                 router->push(ForgotPasswordRoute());
                         },
                         [this] {
                             if (AppRouter *router = routerWhileShown())
                                 router->push(RegisterRoute());
                         }),
                     parent),
      m_bloc(new LoginBloc(std::move(auth), this))
{
    setObjectName(QStringLiteral("loginScreen"));
    connect(m_bloc, &StateHolderBase::stateChanged, this, &LoginScreen::onState);
}

LoginForm *LoginScreen::form() const
{
    return static_cast<LoginForm *>(formWidget());
}

void LoginScreen::onState()
{
    const LoginState &state = m_bloc->state();
    setLoading(state.status == LoginStatus::loading);
    if (state.status == LoginStatus::failure && state.exception)
        showFailureToast(*state.exception);
    if (state.status == LoginStatus::success) {
        // Also under a screen a link opened meanwhile: the synchronisation takes
        // the place of sign-in and of all under it, that screen stays above.
        AppRouter *router = AppRouter::of(this);
        // Uses holds, not the shown screen: unlike the links, a success navigates even while
        // covered, but not after this screen has left the stack.
        if (router && router->holds(this))
            router->replaceScreen(this, {SyncRoute()}, true);
    }
}

} // namespace kelvora
