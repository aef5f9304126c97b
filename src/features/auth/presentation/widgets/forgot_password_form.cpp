/*
 * Builds a form with one required e-mail field that takes focus on opening, and hands the entered
 * address to the given callback once the checks pass.
 */
#include "features/auth/presentation/widgets/forgot_password_form.h"

#include "core/presentation/widgets/custom_text_field.h"

namespace kelvora {

namespace {
const QString prefix = QStringLiteral("features.auth.presentation.widgets.forgot_password_form.");
}

ForgotPasswordForm::ForgotPasswordForm(Submit onSubmit, QWidget *parent)
    : AuthForm(prefix + QStringLiteral("button.submit"), parent), m_onSubmit(std::move(onSubmit))
{
    setObjectName(QStringLiteral("forgotPasswordForm"));
    m_email = emailField(QStringLiteral("email"), prefix + QStringLiteral("form.email"));
    m_email->setAutofocus(true);
}

void ForgotPasswordForm::onValid()
{
    m_onSubmit(m_email->text());
}

} // namespace kelvora
