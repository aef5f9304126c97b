/*
 * Builds the new-password form: a required password that takes focus on opening, and a required
 * confirmation that must equal it. Once both pass, the callback receives the two texts, which are
 * equal by then.
 */
#include "features/auth/presentation/widgets/reset_password_form.h"

#include "core/presentation/widgets/custom_text_field.h"

namespace kelvora {

namespace {
const QString prefix = QStringLiteral("features.auth.presentation.widgets.reset_password_form.");
}

ResetPasswordForm::ResetPasswordForm(Submit onSubmit, QWidget *parent)
    : AuthForm(prefix + QStringLiteral("button.submit"), parent), m_onSubmit(std::move(onSubmit))
{
    setObjectName(QStringLiteral("resetPasswordForm"));
    m_password = passwordField(QStringLiteral("password"), QStringLiteral("newPassword"), &m_passwordEye);
    m_password->setValidator(required(prefix + QStringLiteral("form.password")));
    m_password->setAutofocus(true);
    addField(prefix + QStringLiteral("form.password"), m_password);

    // The equality check reads the password field when it runs, not when it is built.
    m_confirm = passwordField(QStringLiteral("confirmPassword"), QStringLiteral("newPassword"), &m_confirmEye);
    m_confirm->setValidator(
        Validators::compose({required(prefix + QStringLiteral("form.confirm_password")),
                             sameAs(m_password, prefix + QStringLiteral("validation.passwords_not_matching"))}));
    addField(prefix + QStringLiteral("form.confirm_password"), m_confirm);
}

void ResetPasswordForm::onValid()
{
    m_onSubmit(m_password->text(), m_confirm->text());
}

} // namespace kelvora
