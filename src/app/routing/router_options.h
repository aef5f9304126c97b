#pragma once

#include "core/routing/app_router.h"

namespace kelvora {

// The application's router: the bound screens, the authentication guard, the
// build and the deep links from the service container.
AppRouter::Options appRouterOptions();

} // namespace kelvora
