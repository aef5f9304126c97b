/*
 * Lays out an account form under a translated heading and keeps the heading's keys to translate it
 * again on a language change. Subclasses can navigate only while this screen is shown, and can
 * mark a request as busy.
 */
#include "features/auth/presentation/screens/auth_form_screen.h"

#include <QEvent>

#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/base_heading.h"
#include "core/presentation/widgets/base_secondary_app_bar.h"
#include "core/routing/app_router.h"
#include "features/auth/presentation/widgets/auth_form.h"

namespace kelvora {

// The heading is translated once here; the keys are kept for retranslate.
AuthFormScreen::AuthFormScreen(const QString &titleKey, const QString &subtitleKey, AuthForm *form, QWidget *parent)
    : BaseSecondaryScreen(new BaseSecondaryAppBar(true),
                          new BaseHeading(kelvora::tr(titleKey), kelvora::tr(subtitleKey)), form, nullptr, true,
                          parent),
      m_titleKey(titleKey), m_subtitleKey(subtitleKey), m_form(form)
{
}

AppRouter *AuthFormScreen::routerWhileShown() const
{
    AppRouter *router = AppRouter::of(this);
    // Null also when a screen was pushed above this one, so callbacks from a covered form do
    // nothing.
    return router && router->currentScreen() == this ? router : nullptr;
}

void AuthFormScreen::setLoading(bool loading)
{
    m_form->setLoading(loading);
    setBusy(loading);
}

void AuthFormScreen::retranslate()
{
    heading()->setTitle(kelvora::tr(m_titleKey));
    heading()->setSubtitle(kelvora::tr(m_subtitleKey));
}

void AuthFormScreen::changeEvent(QEvent *event)
{
    BaseSecondaryScreen::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

} // namespace kelvora
