#pragma once

#include <optional>

#include "core/exceptions/custom_exception.h"

namespace kelvora {

class ApiError;

KELVORA_EXCEPTION_CLASS(UserAlreadyExists, "failures.user_already_exists", true);

// What a failed registration means to the user: an answer whose body holds
// {"error": {"name": "user_already_exists"}}; nothing for any other error.
std::optional<UserAlreadyExists> registerFailureOf(const ApiError &error);

} // namespace kelvora
