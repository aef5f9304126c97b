#pragma once

#include "core/exceptions/custom_exception.h"

namespace kelvora {
// A firmware file is not on this machine and cannot be downloaded now.
KELVORA_EXCEPTION_CLASS(FirmwareDownloadFailure, "failures.firmware_download_failure", true);
// A firmware file that is no complete Intel HEX image (no record, a damaged
// record, no end record): refused before anything reaches the board.
KELVORA_EXCEPTION_CLASS(InvalidFirmwareFileFailure, "failures.invalid_firmware_file", true);
} // namespace kelvora
