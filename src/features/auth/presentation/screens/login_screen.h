#pragma once

#include <memory>

#include "features/auth/presentation/screens/auth_form_screen.h"

namespace kelvora {

class AuthService;
class LoginBloc;
class LoginForm;

// Signing in: a success replaces the whole stack with the synchronisation
// screen; a failure shows its toast and keeps the form's values.
class LoginScreen final : public AuthFormScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoginScreen)
public:
    explicit LoginScreen(std::shared_ptr<AuthService> auth, QWidget *parent = nullptr);

    LoginBloc *bloc() const { return m_bloc; }
    LoginForm *form() const;

private:
    void onState();

    LoginBloc *m_bloc;
};

} // namespace kelvora
