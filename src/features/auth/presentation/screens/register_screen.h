#pragma once

#include <memory>

#include "features/auth/presentation/screens/auth_form_screen.h"

namespace kelvora {

class AuthService;
class RegisterBloc;
class RegisterForm;

// Registration: a success gives way to the e-mail-sent screen, which asks
// the user to confirm the address.
class RegisterScreen final : public AuthFormScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RegisterScreen)
public:
    explicit RegisterScreen(std::shared_ptr<AuthService> auth, QWidget *parent = nullptr);

    RegisterBloc *bloc() const { return m_bloc; }
    RegisterForm *form() const;

private:
    void onState();

    RegisterBloc *m_bloc;
};

} // namespace kelvora
