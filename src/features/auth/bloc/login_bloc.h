#pragma once

#include <memory>

#include "core/presentation/bloc/request_holder.h"

namespace kelvora {

class AuthService;

enum class LoginStatus { initial, loading, success, failure };
using LoginState = RequestState<LoginStatus>;

struct LoginEvent {};
struct LoginSubmitted final : LoginEvent {
    QString email;
    QString password;
};

// Signs in with the form's e-mail and password. A 400 answer, whatever its
// body, is a wrong e-mail or password; anything else keeps the wrapper's failure.
class LoginBloc final : public RequestHolder<LoginStatus> {
public:
    explicit LoginBloc(std::shared_ptr<AuthService> auth, QObject *parent = nullptr);

    void add(LoginSubmitted event);

private:
    QCoro::Task<> onLoginSubmitted(LoginSubmitted event);

    std::shared_ptr<AuthService> m_auth;
};

} // namespace kelvora
