#pragma once

#include "core/exceptions/custom_exception.h"

namespace kelvora {
KELVORA_EXCEPTION_CLASS(StorageNotFoundFailure, "failures.storage_not_found", true);
} // namespace kelvora
