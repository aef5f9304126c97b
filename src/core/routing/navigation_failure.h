#pragma once

#include "core/exceptions/custom_exception.h"

namespace kelvora {

// A navigation that can not be carried out: a location that matches no route,
// a route that needs an argument record, or a screen that is not built.
KELVORA_EXCEPTION_CLASS(NavigationFailure, "failures.navigation", true);

} // namespace kelvora
