#pragma once

#include "core/routing/app_router.h"

namespace kelvora {

// The screens of saved memories and of the memory flow.
void bindMemoryScreens(AppRouter::ScreenBindings &screens);

} // namespace kelvora
