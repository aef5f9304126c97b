#pragma once

#include "core/exceptions/custom_exception.h"

namespace kelvora {
KELVORA_EXCEPTION_CLASS(StorageNotFoundFailure, "failures.storage_not_found", true);
// The platform's secure store can not be reached or is locked.
KELVORA_EXCEPTION_CLASS(SecureStoreUnavailableFailure, "failures.secure_store_unavailable", true);
} // namespace kelvora
