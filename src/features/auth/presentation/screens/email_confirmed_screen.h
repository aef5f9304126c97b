#pragma once

#include <functional>

#include <QCoroTask>
#include <QPointer>

#include "core/presentation/base/base_screen.h"

namespace kelvora {

// Opened by the confirmation link: signs in once with the credentials kept
// since registration (the call given: whether a user is signed in after it),
// then goes on to the synchronisation screen, or to the sign-in screen when
// there are none or they fail; also when a link opened a screen above it
// meanwhile, which then stays on top.
class EmailConfirmedScreen final : public BaseScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EmailConfirmedScreen)
public:
    explicit EmailConfirmedScreen(std::function<QCoro::Task<bool>()> signIn, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    static QCoro::Task<> confirm(QPointer<EmailConfirmedScreen> self);
    void begin();

    std::function<QCoro::Task<bool>()> m_signIn;
    bool m_started = false;
};

} // namespace kelvora
