/*
 * Declares the warning-kind exception keyed "warnings.remote_already_linked".
 */
#pragma once

#include "core/exceptions/custom_exception.h"

namespace kelvora {
KELVORA_EXCEPTION_CLASS(RemoteAlreadyLinked, "warnings.remote_already_linked", false);
} // namespace kelvora
