/*
 * Puts the reset-link form on screen and follows its cubit: busy while loading, a toast on
 * failure, and on success the e-mail-sent screen in its place.
 */
#include "features/auth/presentation/screens/forgot_password_screen.h"

#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/failure_toast.h"
#include "core/routing/app_router.h"
#include "core/utils/async.h"
#include "features/auth/bloc/forgot_password_cubit.h"
#include "features/auth/presentation/widgets/forgot_password_form.h"

namespace kelvora {

// The form's callback uses m_cubit only when the form submits, after the initializer list has set
// it; the cubit is a child of the screen and is deleted with it.
ForgotPasswordScreen::ForgotPasswordScreen(std::shared_ptr<AuthService> auth, QWidget *parent)
    : AuthFormScreen(QStringLiteral("features.auth.presentation.screens.forgot_password.title"),
                     QStringLiteral("features.auth.presentation.screens.forgot_password.subtitle"),
                     new ForgotPasswordForm([this](const QString &email) { runDetached(m_cubit->submit(email)); }),
                     parent),
      m_cubit(new ForgotPasswordCubit(std::move(auth), this))
{
    setObjectName(QStringLiteral("forgotPasswordScreen"));
    connect(m_cubit, &StateHolderBase::stateChanged, this, &ForgotPasswordScreen::onState);
}

ForgotPasswordForm *ForgotPasswordScreen::form() const
{
    return static_cast<ForgotPasswordForm *>(formWidget());
}

void ForgotPasswordScreen::onState()
{
    const ForgotPasswordState &state = m_cubit->state();
    // Every state sets this, so failure or success also ends the busy state.
    setLoading(state.status == ForgotPasswordStatus::loading);
    if (state.status == ForgotPasswordStatus::failure && state.exception)
        showFailureToast(*state.exception, true);
    if (state.status == ForgotPasswordStatus::success) {
        // Nothing happens while another screen covers this one.
        if (AppRouter *router = routerWhileShown())
            router->replace(EmailSentRoute(
                kelvora::tr(QStringLiteral("features.auth.presentation.screens.forgot_password.email_sent_subtitle"))));
    }
}

} // namespace kelvora
