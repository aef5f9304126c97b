#pragma once

#include "core/exceptions/custom_exception.h"
#include "core/exceptions/failures/remote_data_failures.h"

namespace kelvora {
// A remote code that is no decimal number from 1 to 16777215: it would
// write an empty slot or another code.
KELVORA_EXCEPTION_CLASS(InvalidRemoteCodeFailure, "failures.invalid_remote_code", true);
} // namespace kelvora
