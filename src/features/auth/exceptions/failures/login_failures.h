#pragma once

#include "core/exceptions/custom_exception.h"

namespace kelvora {
KELVORA_EXCEPTION_CLASS(LoginInvalidCredentials, "failures.login_invalid_credentials", true);
} // namespace kelvora
