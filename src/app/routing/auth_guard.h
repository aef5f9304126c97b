#pragma once

#include "core/routing/route_guard.h"

namespace kelvora {

// Keeps signed-out users on the welcome or login page: the welcome page while
// "FIRST_LAUNCH" is absent or "true", the login page otherwise; the requested
// navigation is held until a later evaluation lets it through.
class AuthGuard final : public RouteGuard {
public:
    QCoro::Task<> onNavigation(std::shared_ptr<NavigationResolver> resolver, QPointer<AppRouter> router) override;
};

} // namespace kelvora
