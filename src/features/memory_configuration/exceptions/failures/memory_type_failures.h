/*
 * Declares a single failure class through KELVORA_EXCEPTION_CLASS with its string key.
 */
#pragma once

#include "core/exceptions/custom_exception.h"

namespace kelvora {
KELVORA_EXCEPTION_CLASS(DifferentMemoryTypeFailure, "failures.different_memory_type", true);
} // namespace kelvora
