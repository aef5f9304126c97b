#pragma once

#include "features/auth/auth_form_holder.h"

namespace kelvora {

enum class RegisterStatus { initial, loading, success, failure };
using RegisterState = AuthFormState<RegisterStatus>;

struct RegisterEvent {};
struct RegisterSubmitted final : RegisterEvent {
    QString email;
    QString password;
    QString companyName;
    QString country;
};

// Registers the account and keeps its credentials in the secure store, so
// that the confirmation link can sign in by itself.
class RegisterBloc final : public AuthFormHolder<RegisterStatus> {
public:
    explicit RegisterBloc(std::shared_ptr<AuthService> auth, QObject *parent = nullptr);

    void add(RegisterSubmitted event);

private:
    QCoro::Task<> onRegisterSubmitted(RegisterSubmitted event);
    static QCoro::Task<> registerAndKeep(std::shared_ptr<AuthService> auth, RegisterSubmitted event);
};

} // namespace kelvora
