#pragma once

#include "core/exceptions/custom_exception.h"

namespace kelvora {
// A value the configuration block cannot give or take at that index.
KELVORA_EXCEPTION_CLASS(ConfigurationValueFailure, "failures.configuration_value", true);
} // namespace kelvora
