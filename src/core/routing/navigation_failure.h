#pragma once

#include "core/exceptions/custom_exception.h"

namespace kelvora {

// A navigation that can not be carried out: a location that matches no route,
// a route that needs an argument record, or a screen that is not built.
KELVORA_EXCEPTION_CLASS(NavigationFailure, "failures.navigation", true);
// A later screen of a flow (a board's or a memory's configuration) opened once
// the flow it belongs to has closed.
KELVORA_EXCEPTION_CLASS(FlowClosedFailure, "failures.flow_closed", true);

} // namespace kelvora
