/*
 * Declares the two Bluetooth failures, both errors with fixed translation keys.
 */
#pragma once

#include "core/exceptions/custom_exception.h"

namespace kelvora {
KELVORA_EXCEPTION_CLASS(BluetoothOperationFailure, "failures.bluetooth_operation", true);
KELVORA_EXCEPTION_CLASS(BluetoothNotAvailableFailure, "failures.bluetooth_not_available", true);
} // namespace kelvora
