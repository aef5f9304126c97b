#pragma once

#include "core/exceptions/custom_exception.h"

namespace kelvora {
KELVORA_EXCEPTION_CLASS(PasswordVerificationFailure, "failures.password_verification", true);
// The PIN sheet of a locked memory was closed without the right entry.
KELVORA_EXCEPTION_CLASS(PasswordVerificationFailedFailure, "failures.password_verification_failed", true);
} // namespace kelvora
