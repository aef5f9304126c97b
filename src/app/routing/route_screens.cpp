#include "core/routing/route_screens.h"

#include "features/settings/presentation/screens/locale_screen.h"

namespace kelvora {

AppRouter::ScreenBindings boundScreens()
{
    AppRouter::ScreenBindings screens;
    screens.insert(LocaleRoute::name, [](const PageRouteInfo &) { return new LocaleScreen; });
    return screens;
}

} // namespace kelvora
