/*
 * Declares the failure type, with its message key, for an invalid saved configuration.
 */
#pragma once

#include "core/exceptions/custom_exception.h"

namespace kelvora {
KELVORA_EXCEPTION_CLASS(InvalidSavedConfigurationFailure, "failures.invalid_saved_configuration", true);
} // namespace kelvora
