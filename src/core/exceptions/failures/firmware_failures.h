#pragma once

#include "core/exceptions/custom_exception.h"

namespace kelvora {
// A firmware file is not on this machine and cannot be downloaded now.
KELVORA_EXCEPTION_CLASS(FirmwareDownloadFailure, "failures.firmware_download_failure", true);
} // namespace kelvora
