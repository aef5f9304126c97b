#pragma once

#include "core/config/build_variant.h"

namespace kelvora {

// The variant the container's BuildConfig names; current when none is registered.
BuildVariant runningBuildVariant();

} // namespace kelvora
