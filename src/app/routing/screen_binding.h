#pragma once

#include <type_traits>
#include <utility>

#include "core/di/service_locator.h"
#include "core/routing/app_router.h"

namespace kelvora {

// The one way a route is bound to its screen: the builder reads the services
// it needs from the container when the screen opens, never earlier, so a
// binding holds nothing of a session that has ended. A builder that reads
// the route itself takes it.
template <class Build> void bindScreen(AppRouter::ScreenBindings &screens, const QString &routeName, Build build)
{
    screens.insert(routeName, [build = std::move(build)](const PageRouteInfo &route) -> QWidget * {
        if constexpr (std::is_invocable_v<const Build &, const PageRouteInfo &>)
            return build(route);
        else
            return build();
    });
}

// A service the container does not hold is none: a screen that never uses
// it still opens.
template <class T> std::shared_ptr<T> registered()
{
    ServiceLocator &locator = serviceLocator();
    return locator.isRegistered<T>() ? locator.getShared<T>() : nullptr;
}

// As bindScreen, for a route opened with its argument record: opened without
// one, it builds nothing and the router shows its error page.
template <class Args, class Build>
void bindScreenWithArgs(AppRouter::ScreenBindings &screens, const QString &routeName, Build build)
{
    screens.insert(routeName, [build = std::move(build)](const PageRouteInfo &route) -> QWidget * {
        const Args *args = route.argsAs<Args>();
        return args ? build(*args) : nullptr;
    });
}

// Each feature's bindings, in a file of its own.
void bindStartScreens(AppRouter::ScreenBindings &screens);
void bindAuthScreens(AppRouter::ScreenBindings &screens);
void bindSettingsScreens(AppRouter::ScreenBindings &screens);
void bindDiscoveryScreens(AppRouter::ScreenBindings &screens);
void bindEntriesScreens(AppRouter::ScreenBindings &screens);

} // namespace kelvora
