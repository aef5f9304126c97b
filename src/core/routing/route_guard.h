#pragma once

#include <memory>
#include <optional>

#include <QCoroTask>
#include <QPointer>

#include "core/routing/page_route_info.h"

namespace kelvora {

class AppRouter;

// What a guard decided about one pending navigation.
class NavigationResolver final {
public:
    enum class Decision { pending, proceed, abort, redirect };

    explicit NavigationResolver(PageRouteInfo route) : m_route(std::move(route)) {}

    const PageRouteInfo &route() const { return m_route; }
    void next(bool proceed = true) { m_decision = proceed ? Decision::proceed : Decision::abort; }
    // Shows `target` and holds the navigation until a later evaluation lets it through.
    void redirect(PageRouteInfo target)
    {
        m_decision = Decision::redirect;
        m_redirect = std::move(target);
    }

    Decision decision() const { return m_decision; }
    const std::optional<PageRouteInfo> &redirectTarget() const { return m_redirect; }

private:
    PageRouteInfo m_route;
    Decision m_decision = Decision::pending;
    std::optional<PageRouteInfo> m_redirect;
};

class RouteGuard {
public:
    virtual ~RouteGuard() = default;
    // Ends the evaluation through the resolver; a throw is shown as an error page.
    virtual QCoro::Task<> onNavigation(std::shared_ptr<NavigationResolver> resolver, QPointer<AppRouter> router) = 0;
};

} // namespace kelvora
