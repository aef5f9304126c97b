/*
 * Declares UnknownFailure through the project's exception macro, with the identifier
 * "failures.unknown" and the flag true.
 */
#pragma once

#include "core/exceptions/custom_exception.h"

namespace kelvora {
KELVORA_EXCEPTION_CLASS(UnknownFailure, "failures.unknown", true);
} // namespace kelvora
