#pragma once

#include <memory>

#include "features/auth/presentation/screens/auth_form_screen.h"

namespace kelvora {

class AuthService;
class ForgotPasswordCubit;
class ForgotPasswordForm;

// Asks for the reset link; after it is sent the e-mail-sent screen takes
// this one's place; after a failure the form stays for another try.
class ForgotPasswordScreen final : public AuthFormScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ForgotPasswordScreen)
public:
    explicit ForgotPasswordScreen(std::shared_ptr<AuthService> auth, QWidget *parent = nullptr);

    ForgotPasswordCubit *cubit() const { return m_cubit; }
    ForgotPasswordForm *form() const;

private:
    void onState();

    ForgotPasswordCubit *m_cubit;
};

} // namespace kelvora
