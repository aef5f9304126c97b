/*
 * Declares EmptyMemoryWarning through the project's exception macro, with the identifier
 * "warnings.empty_memory" and the flag false.
 */
#pragma once

#include "core/exceptions/custom_exception.h"

namespace kelvora {
KELVORA_EXCEPTION_CLASS(EmptyMemoryWarning, "warnings.empty_memory", false);
} // namespace kelvora
