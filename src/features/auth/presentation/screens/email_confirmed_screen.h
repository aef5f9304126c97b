#pragma once

#include <memory>

#include <QCoroTask>
#include <QPointer>

#include "core/presentation/base/base_screen.h"

namespace kelvora {

class AuthService;

// Opened by the confirmation link: signs in once with the credentials kept
// since registration, then goes on to the synchronisation screen, or to the
// sign-in screen when there are none or they fail.
class EmailConfirmedScreen final : public BaseScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EmailConfirmedScreen)
public:
    explicit EmailConfirmedScreen(std::shared_ptr<AuthService> auth, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    static QCoro::Task<> confirm(QPointer<EmailConfirmedScreen> self);

    std::shared_ptr<AuthService> m_auth;
    bool m_started = false;
};

} // namespace kelvora
