/*
 * Builds the router's options in one call from the screen bindings, the running build's route
 * table and the service container.
 */
#include "app/routing/router_options.h"

#include "app/routing/auth_guard.h"
#include "app/routing/route_screens.h"
#include "app/routing/route_table.h"
#include "core/config/running_build.h"
#include "core/di/service_locator.h"
#include "core/platform/app_links.h"

namespace kelvora {

AppRouter::Options appRouterOptions()
{
    AppRouter::Options options;
    options.screens = boundScreens();
    options.guard = [] { return std::make_shared<AuthGuard>(); };
    options.routes = appRouteTable(runningBuildVariant());
    // Links are set only when the container holds AppLinks; otherwise options.links is left as
    // Options has it.
    if (serviceLocator().isRegistered<AppLinks>())
        options.links = &serviceLocator().get<AppLinks>();
    return options;
}

} // namespace kelvora
