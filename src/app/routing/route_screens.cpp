/*
 * Builds the whole route-to-screen table by running each feature's binder in turn on one set, the
 * memory screens with their default services and the board screens with the registered ones.
 */
#include "app/routing/route_screens.h"

#include "app/routing/board_screens.h"
#include "app/routing/memory_screens.h"
#include "app/routing/screen_binding.h"

namespace kelvora {

AppRouter::ScreenBindings boundScreens()
{
    AppRouter::ScreenBindings screens;
    bindStartScreens(screens);
    bindAuthScreens(screens);
    bindSettingsScreens(screens);
    bindDiscoveryScreens(screens);
    bindEntriesScreens(screens);
    bindMemoryScreens(screens);
    // The function itself is passed, so services are looked up whenever a board flow starts.
    bindBoardScreens(screens, &registeredBoardScreenServices);
    return screens;
}

} // namespace kelvora
