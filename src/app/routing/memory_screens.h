#pragma once

#include <functional>

#include "core/routing/app_router.h"
#include "features/memory_configuration/memory_configuration_flow.h"

namespace kelvora {

// What a memory flow is built with: the application's own, from its
// container; Bluetooth and the write journal are none where it holds none.
MemoryConfigurationFlow::Services registeredMemoryFlowServices();

// The screens of saved memories and of the memory flow. Each visit of the
// operation choice starts a new flow, with what `services` gives then; the
// flow's later routes open on the flow of the visit they name while it
// still has a screen open. Opened with none, such a route builds nothing
// and the router shows its error page.
void bindMemoryScreens(AppRouter::ScreenBindings &screens,
                       std::function<MemoryConfigurationFlow::Services()> services = registeredMemoryFlowServices,
                       MemoryConfigurationTimings timings = {});

} // namespace kelvora
