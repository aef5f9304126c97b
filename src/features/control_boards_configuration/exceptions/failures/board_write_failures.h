#pragma once

#include "core/exceptions/custom_exception.h"

namespace kelvora {
// A bank that is empty or shorter than the bytes its model's settings use.
KELVORA_EXCEPTION_CLASS(IncompleteConfigurationFailure, "failures.incomplete_configuration", true);
// A write or save before this board's block was read.
KELVORA_EXCEPTION_CLASS(ConfigurationNotLoadedFailure, "failures.configuration_not_loaded", true);
// The board holds another block than the one the edits were made on.
KELVORA_EXCEPTION_CLASS(StaleConfigurationFailure, "failures.stale_configuration", true);
// A relayed write that reading back did not find on the board.
KELVORA_EXCEPTION_CLASS(UnconfirmedWriteFailure, "failures.unconfirmed_write", true);
} // namespace kelvora
