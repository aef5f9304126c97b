#pragma once

#include <QCoroTask>

#include "core/config/build_variant.h"

namespace kelvora {

// Fills the service container once, in the fixed order of registration, and
// completes when every awaited creation has finished.
QCoro::Task<> configureDependencies(BuildVariant variant);

} // namespace kelvora
