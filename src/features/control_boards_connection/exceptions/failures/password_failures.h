#pragma once

#include "core/exceptions/custom_exception.h"

namespace kelvora {
// The PIN sheet of the connection screen was closed without the right PIN.
KELVORA_EXCEPTION_CLASS(PasswordVerificationFailure, "failures.password_verification", true);
// The PIN sheet of the remote-learning or memory-write screen was closed.
KELVORA_EXCEPTION_CLASS(PasswordVerificationFailedFailure, "failures.password_verification_failed", true);
} // namespace kelvora
