#pragma once

#include <functional>

#include "core/config/build_variant.h"

namespace kelvora {

// The variant that runs, as the application's source tells it; current until
// the application sets one.
BuildVariant runningBuildVariant();

// Set by the application at start-up: the variant is chosen there.
void setRunningBuildSource(std::function<BuildVariant()> source);

} // namespace kelvora
