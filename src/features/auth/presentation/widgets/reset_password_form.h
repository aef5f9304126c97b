/*
 * Declares the new-password form and exposes its two fields and their eye buttons. Submit receives
 * the password and then its confirmation.
 */
#pragma once

#include "features/auth/presentation/widgets/auth_form.h"

namespace kelvora {

// The new password, its confirmation and the submit button.
class ResetPasswordForm final : public AuthForm {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResetPasswordForm)
public:
    using Submit = std::function<void(const QString &password, const QString &confirmation)>;
    explicit ResetPasswordForm(Submit onSubmit, QWidget *parent = nullptr);

    CustomTextField *password() const { return m_password; }
    CustomTextField *confirmPassword() const { return m_confirm; }
    PasswordEyeButton *passwordEye() const { return m_passwordEye; }
    PasswordEyeButton *confirmPasswordEye() const { return m_confirmEye; }

protected:
    void onValid() override;

private:
    Submit m_onSubmit;
    CustomTextField *m_password;
    CustomTextField *m_confirm;
    // Both are set through passwordField's out-parameter while the constructor runs.
    PasswordEyeButton *m_passwordEye = nullptr;
    PasswordEyeButton *m_confirmEye = nullptr;
};

} // namespace kelvora
