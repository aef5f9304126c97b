#include "app/routing/route_screens.h"

#include "core/di/service_locator.h"
#include "features/settings/cubits/locale_cubit.h"
#include "features/settings/presentation/screens/locale_screen.h"
#include "services/locale_service.h"

namespace kelvora {

AppRouter::ScreenBindings boundScreens()
{
    AppRouter::ScreenBindings screens;
    screens.insert(LocaleRoute::name, [](const PageRouteInfo &) {
        return new LocaleScreen(new LocaleCubit(serviceLocator().getShared<LocaleService>()));
    });
    return screens;
}

} // namespace kelvora
