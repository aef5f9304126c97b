#pragma once

#include <optional>

#include "core/exceptions/custom_exception.h"

namespace kelvora {

class ApiError;

KELVORA_EXCEPTION_CLASS(LoginInvalidCredentials, "failures.login_invalid_credentials", true);

// What a failed sign-in means to the user: a 400 answer, whatever its body,
// is a wrong e-mail or password; nothing for any other error.
std::optional<LoginInvalidCredentials> loginFailureOf(const ApiError &error);

} // namespace kelvora
