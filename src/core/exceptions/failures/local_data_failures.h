#pragma once

#include "core/exceptions/custom_exception.h"

namespace kelvora {
// A stored row that no longer reads as what was written (a damaged file).
KELVORA_EXCEPTION_CLASS(DamagedLocalDataFailure, "failures.damaged_local_data", true);
// A file in the application's own folders (firmware, cached texts) that could
// not be written or removed: rights or room, which the user can mend.
KELVORA_EXCEPTION_CLASS(LocalFileWriteFailure, "failures.local_file_write", true);
// The default remote button map in the secure store is no map of decimal texts.
KELVORA_EXCEPTION_CLASS(InvalidRemotesConfigurationFailure, "failures.invalid_remotes_configuration", true);
} // namespace kelvora
