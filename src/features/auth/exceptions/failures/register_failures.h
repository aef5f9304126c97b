#pragma once

#include "core/exceptions/custom_exception.h"

namespace kelvora {
KELVORA_EXCEPTION_CLASS(UserAlreadyExists, "failures.user_already_exists", true);
} // namespace kelvora
