/*
 * Re-emits each statusChanged of a registered AuthStatusSource as changed, without the status; if
 * no source is registered, it never emits.
 */
#include "app/routing/auth_notifier.h"

#include "core/di/service_locator.h"
#include "services/auth_status_source.h"

namespace kelvora {

AuthNotifier::AuthNotifier(QObject *parent) : QObject(parent)
{
    if (!serviceLocator().isRegistered<AuthStatusSource>())
        return;
    connect(&serviceLocator().get<AuthStatusSource>(), &AuthStatusSource::statusChanged, this,
            [this](AuthenticationStatus) { emit changed(); });
}

} // namespace kelvora
