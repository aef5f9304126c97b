/*
 * Sets a new password with the code of a reset link. The form's two fields go to the cubit with
 * the code. Any outcome, an invalid link included, leaves for the synchronisation or the sign-in
 * screen after a toast.
 */
#include "features/auth/presentation/screens/reset_password_screen.h"

#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/failure_toast.h"
#include "core/presentation/widgets/toast.h"
#include "core/routing/app_router.h"
#include "core/utils/async.h"
#include "features/auth/bloc/reset_password_cubit.h"
#include "features/auth/presentation/widgets/reset_password_form.h"

namespace kelvora {

namespace {
// The shared start of every translation key this screen uses.
const QString prefix = QStringLiteral("features.auth.presentation.screens.reset_password.");
}

// code has no value when the link carried none; it is checked only when the form submits.
ResetPasswordScreen::ResetPasswordScreen(std::shared_ptr<AuthService> auth, std::optional<QString> code,
                                         QWidget *parent)
    : AuthFormScreen(prefix + QStringLiteral("title"), prefix + QStringLiteral("subtitle"),
                     new ResetPasswordForm([this](const QString &password, const QString &confirmation) {
                         submit(password, confirmation);
                     }),
                     parent),
      m_code(std::move(code)), m_cubit(new ResetPasswordCubit(std::move(auth), this))
{
    setObjectName(QStringLiteral("resetPasswordScreen"));
    connect(m_cubit, &StateHolderBase::stateChanged, this, &ResetPasswordScreen::onState);
}

ResetPasswordForm *ResetPasswordScreen::form() const
{
    return static_cast<ResetPasswordForm *>(formWidget());
}

void ResetPasswordScreen::submit(const QString &password, const QString &confirmation)
{
    // Only a link without any code is invalid; an empty one is sent as it is.
    if (!m_code) {
        // No request is made: the toast is shown and the screen leaves at once.
        CustomToast::show(ToastType::error, kelvora::tr(QStringLiteral("miscellaneous.toasts.error.title")),
                          kelvora::tr(prefix + QStringLiteral("invalid_link")));
        handleResult();
        return;
    }
    runDetached(m_cubit->submit(*m_code, password, confirmation));
}

void ResetPasswordScreen::onState()
{
    const ResetPasswordState &state = m_cubit->state();
    setLoading(state.status == ResetPasswordStatus::loading);
    // A failure without an exception shows nothing and stays.
    if (state.status == ResetPasswordStatus::failure && state.exception) {
        showFailureToast(*state.exception, true);
        handleResult();
    } else if (state.status == ResetPasswordStatus::success) {
        CustomToast::show(ToastType::success, kelvora::tr(QStringLiteral("miscellaneous.toasts.success.title")),
                          kelvora::tr(prefix + QStringLiteral("toast_success")));
        handleResult();
    }
}

void ResetPasswordScreen::handleResult()
{
    // Whether or not a toast was shown, nothing navigates while another screen covers this one.
    AppRouter *router = routerWhileShown();
    if (!router)
        return;
    // Decided after the request, from the current status: signed in goes to synchronisation,
    // otherwise to sign-in.
    if (m_cubit->isSignedIn())
        router->replaceAll({SyncRoute()});
    else
        router->replaceAll({LoginRoute()});
}

} // namespace kelvora
