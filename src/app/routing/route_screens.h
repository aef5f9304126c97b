#pragma once

#include "core/routing/app_router.h"

namespace kelvora {

// The screen of every route whose screen exists, by route name. A route that
// is missing here opens as a clear error page.
AppRouter::ScreenBindings boundScreens();

} // namespace kelvora
