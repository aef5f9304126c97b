#pragma once

#include <memory>

#include "features/auth/auth_form_holder.h"

namespace kelvora {

class AppService;

enum class SettingsResetPasswordStatus { initial, loading, success, failure };
using SettingsState = AuthFormState<SettingsResetPasswordStatus>;

// The settings menu's one request: a password-reset mail to the signed-in
// user's own address.
class SettingsCubit final : public AuthFormHolder<SettingsResetPasswordStatus> {
public:
    SettingsCubit(std::shared_ptr<AuthService> auth, std::shared_ptr<AppService> app, QObject *parent = nullptr);

    // Without a signed-in e-mail it fails as an unknown failure, and nothing is sent.
    QCoro::Task<> sendPasswordReset();

private:
    std::shared_ptr<AppService> m_app;
};

} // namespace kelvora
