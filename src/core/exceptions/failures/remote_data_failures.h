/*
 * Declares InvalidRemoteDataFailure, an error with a fixed translation key.
 */
#pragma once

#include "core/exceptions/custom_exception.h"

namespace kelvora {
KELVORA_EXCEPTION_CLASS(InvalidRemoteDataFailure, "failures.invalid_remote_data", true);
} // namespace kelvora
