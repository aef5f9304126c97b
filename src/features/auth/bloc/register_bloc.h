#pragma once

#include <memory>

#include "core/presentation/bloc/request_holder.h"

namespace kelvora {

class AuthService;

enum class RegisterStatus { initial, loading, success, failure };
using RegisterState = RequestState<RegisterStatus>;

struct RegisterEvent {};
struct RegisterSubmitted final : RegisterEvent {
    QString email;
    QString password;
    QString companyName;
    QString country;
};

// Registers the account and keeps its credentials in the secure store, so
// that the confirmation link can sign in by itself.
class RegisterBloc final : public RequestHolder<RegisterStatus> {
public:
    explicit RegisterBloc(std::shared_ptr<AuthService> auth, QObject *parent = nullptr);

    void add(RegisterSubmitted event);

private:
    QCoro::Task<> onRegisterSubmitted(RegisterSubmitted event);
    static QCoro::Task<> registerAndKeep(std::shared_ptr<AuthService> auth, RegisterSubmitted event);

    std::shared_ptr<AuthService> m_auth;
};

} // namespace kelvora
