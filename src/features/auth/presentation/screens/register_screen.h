#pragma once

#include <memory>

#include "core/presentation/base/unsaved_work.h"
#include "features/auth/presentation/screens/auth_form_screen.h"

namespace kelvora {

class AuthService;
class RegisterBloc;
class RegisterForm;

// Registration: a success gives way to the e-mail-sent screen, which asks
// the user to confirm the address. Closing the window over what was typed asks
// first.
class RegisterScreen final : public AuthFormScreen, public UnsavedWork {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RegisterScreen)
public:
    explicit RegisterScreen(std::shared_ptr<AuthService> auth, QWidget *parent = nullptr);

    RegisterBloc *bloc() const { return m_bloc; }
    RegisterForm *form() const;
    bool hasUnsavedWork() const override;

private:
    void onState();

    RegisterBloc *m_bloc;
};

} // namespace kelvora
