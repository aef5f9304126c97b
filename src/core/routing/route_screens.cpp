#include "core/routing/route_screens.h"

namespace kelvora {

AppRouter::ScreenBindings boundScreens()
{
    AppRouter::ScreenBindings screens;
    // One line per screen, added with the screen:
    // screens.insert(HomeRoute::name, [](const PageRouteInfo &) { return new HomeScreen; });
    return screens;
}

} // namespace kelvora
