/*
 * Shows the registration form, sends its four values to the bloc, and on success gives way to the
 * e-mail-sent screen; typed fields count as unsaved work.
 */
#include "features/auth/presentation/screens/register_screen.h"

#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/failure_toast.h"
#include "core/presentation/widgets/form_field.h"
#include "core/presentation/widgets/typed_content.h"
#include "core/routing/app_router.h"
#include "features/auth/bloc/register_bloc.h"
#include "features/auth/presentation/widgets/register_form.h"

namespace kelvora {

RegisterScreen::RegisterScreen(std::shared_ptr<AuthService> auth, QWidget *parent)
    : AuthFormScreen(
          QStringLiteral("features.auth.presentation.screens.register.title"),
          QStringLiteral("features.auth.presentation.screens.register.subtitle"),
          new RegisterForm([this](const RegisterForm::Values &values) {
              // The form's values map one to one onto the event; the empty braces fill the
              // RegisterEvent base.
              m_bloc->add(RegisterSubmitted{{}, values.email, values.password, values.companyName, values.country});
          }),
          parent),
      m_bloc(new RegisterBloc(std::move(auth), this))
{
    setObjectName(QStringLiteral("registerScreen"));
    connect(m_bloc, &StateHolderBase::stateChanged, this, &RegisterScreen::onState);
}

RegisterForm *RegisterScreen::form() const
{
    return static_cast<RegisterForm *>(formWidget());
}

bool RegisterScreen::hasUnsavedWork() const
{
    // Decided by holdsTypedContent over the form's fields, whether or not they were ever
    // submitted.
    return holdsTypedContent(formWidget()->form().fields());
}

void RegisterScreen::onState()
{
    const RegisterState &state = m_bloc->state();
    setLoading(state.status == RegisterStatus::loading);
    // Nothing here clears the form, so a failure leaves what was typed.
    if (state.status == RegisterStatus::failure && state.exception)
        showFailureToast(*state.exception);
    if (state.status == RegisterStatus::success) {
        // Only while shown: replace puts the e-mail-sent screen where this one was.
        if (AppRouter *router = routerWhileShown())
            router->replace(EmailSentRoute(
                kelvora::tr(QStringLiteral("features.auth.presentation.screens.register.confirm_email.subtitle"))));
    }
}

} // namespace kelvora
