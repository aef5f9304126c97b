/*
 * Declares the sign-in form and exposes its pieces so the screen can reach them. Submit receives
 * the address and the password, in that order.
 */
#pragma once

#include "features/auth/presentation/widgets/auth_form.h"

namespace kelvora {

class AuthLinkButton;

// E-mail and password, the forgotten-password link, the sign-in button and
// the way to registration.
class LoginForm final : public AuthForm {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoginForm)
public:
    using Submit = std::function<void(const QString &email, const QString &password)>;
    // The two link callbacks are connected to the link clicks; onSubmit runs only after every
    // check passes.
    LoginForm(Submit onSubmit, std::function<void()> onForgotPassword, std::function<void()> onRegister,
              QWidget *parent = nullptr);

    CustomTextField *email() const { return m_email; }
    CustomTextField *password() const { return m_password; }
    PasswordEyeButton *passwordEye() const { return m_eye; }
    AuthLinkButton *forgotPasswordLink() const { return m_forgot; }
    AuthLinkButton *registerLink() const { return m_register; }

protected:
    void onValid() override;

private:
    Submit m_onSubmit;
    CustomTextField *m_email;
    CustomTextField *m_password;
    // Filled by passwordField through its out-parameter while the constructor runs.
    PasswordEyeButton *m_eye = nullptr;
    AuthLinkButton *m_forgot;
    AuthLinkButton *m_register;
};

} // namespace kelvora
