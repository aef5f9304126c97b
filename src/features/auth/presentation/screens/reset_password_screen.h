#pragma once

#include <memory>
#include <optional>

#include "features/auth/presentation/screens/auth_form_screen.h"

namespace kelvora {

class AuthService;
class ResetPasswordCubit;
class ResetPasswordForm;

// Sets a new password with the code of a reset link. The screen is left
// after every outcome: for the synchronisation screen when signed in, else
// for the sign-in screen.
class ResetPasswordScreen final : public AuthFormScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResetPasswordScreen)
public:
    ResetPasswordScreen(std::shared_ptr<AuthService> auth, std::optional<QString> code, QWidget *parent = nullptr);

    ResetPasswordCubit *cubit() const { return m_cubit; }
    ResetPasswordForm *form() const;
    const std::optional<QString> &code() const { return m_code; }

private:
    void submit(const QString &password, const QString &confirmation);
    void onState();
    void handleResult();

    std::optional<QString> m_code;
    ResetPasswordCubit *m_cubit;
};

} // namespace kelvora
