#pragma once

#include "core/exceptions/custom_exception.h"

namespace kelvora {
// A firmware file is not on this machine and cannot be downloaded now.
KELVORA_EXCEPTION_CLASS(FirmwareDownloadFailure, "failures.firmware_download_failure", true);
// A firmware file that is no complete Intel HEX image (no record, a damaged
// record, no end record): refused before anything reaches the board.
KELVORA_EXCEPTION_CLASS(InvalidFirmwareFileFailure, "failures.invalid_firmware_file", true);
// The board took the image but reports another name than the one sent last:
// it would show no firmware, or an old one, for the image it holds.
KELVORA_EXCEPTION_CLASS(UnconfirmedFirmwareNameFailure, "failures.unconfirmed_firmware_name", true);
} // namespace kelvora
