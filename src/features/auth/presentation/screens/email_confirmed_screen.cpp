#include "features/auth/presentation/screens/email_confirmed_screen.h"

#include <QTimer>
#include <QVBoxLayout>

#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/kit_painting.h"
#include "core/presentation/widgets/spinner.h"
#include "core/presentation/widgets/toast.h"
#include "core/routing/app_router.h"
#include "core/utils/async.h"

namespace kelvora {

EmailConfirmedScreen::EmailConfirmedScreen(std::function<QCoro::Task<bool>()> signIn, QWidget *parent)
    : BaseScreen(parent), m_signIn(std::move(signIn))
{
    setObjectName(QStringLiteral("emailConfirmedScreen"));
    auto *column = new QVBoxLayout(this);
    auto *spinner = new Spinner(40, 4, kit::argb(0xFFDD052B), this);
    spinner->setObjectName(QStringLiteral("emailConfirmedSpinner"));
    spinner->setFixedSize(40, 40);
    column->addWidget(spinner, 0, Qt::AlignCenter);
    // Covered by another screen before its first frame (links in a burst), it confirms all the same.
    QTimer::singleShot(0, this, [this] {
        if (AppRouter *router = AppRouter::of(this); router && router->holds(this))
            begin();
    });
}

void EmailConfirmedScreen::showEvent(QShowEvent *event)
{
    BaseScreen::showEvent(event);
    begin();
}

void EmailConfirmedScreen::begin()
{
    if (m_started)
        return;
    m_started = true;
    // After the first frame: the spinner shows while the sign-in runs.
    QTimer::singleShot(0, this, [this] { runDetached(confirm(this)); });
}

QCoro::Task<> EmailConfirmedScreen::confirm(QPointer<EmailConfirmedScreen> self)
{
    bool signedIn = false;
    bool failed = false;
    try {
        signedIn = co_await self->m_signIn();
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    // Still on the stack, whatever lies above it: a screen a link opened meanwhile stays on top.
    AppRouter *router = AppRouter::of(self);
    if (!router || !router->holds(self))
        co_return;
    if (failed) {
        CustomToast::show(ToastType::error, kelvora::tr(QStringLiteral("miscellaneous.toasts.error.title")),
                          kelvora::tr(QStringLiteral("core.presentation.screens.email_confirmed.login_failed")));
        router->replaceScreen(self, {LoginRoute()});
    } else if (signedIn) {
        router->replaceScreen(self, {SyncRoute()}, true);
    } else {
        router->replaceScreen(self, {LoginRoute()});
    }
}

} // namespace kelvora
