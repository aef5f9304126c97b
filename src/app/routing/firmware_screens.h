#pragma once

#include <functional>

#include "app/routing/board_screens.h"
#include "core/routing/app_router.h"

namespace kelvora {

// Binds the firmware routes. Opening the list starts a visit of the board's
// firmware that the screens opened from it share; services is asked when a
// visit starts.
void bindFirmwareScreens(AppRouter::ScreenBindings &screens, std::function<BoardScreenServices()> services);

} // namespace kelvora
