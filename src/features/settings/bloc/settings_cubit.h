#pragma once

#include <memory>

#include "core/presentation/bloc/request_holder.h"

namespace kelvora {

class AppService;
class AuthService;

enum class SettingsResetPasswordStatus { initial, loading, success, failure };
using SettingsState = RequestState<SettingsResetPasswordStatus>;

// The settings menu's one request, a password-reset mail to the signed-in
// user's own address; also the debug switch and the logout the menu offers.
class SettingsCubit final : public RequestHolder<SettingsResetPasswordStatus> {
public:
    SettingsCubit(std::shared_ptr<AuthService> auth, std::shared_ptr<AppService> app, QObject *parent = nullptr);

    // Without a signed-in e-mail it fails as an unknown failure, and nothing is sent.
    QCoro::Task<> sendPasswordReset();

    bool debugMode() const;
    void setDebugMode(bool on);
    QCoro::Task<> logout();

private:
    std::shared_ptr<AuthService> m_auth;
    std::shared_ptr<AppService> m_app;
};

} // namespace kelvora
