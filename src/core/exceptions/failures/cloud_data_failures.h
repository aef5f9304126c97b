#pragma once

#include "core/exceptions/custom_exception.h"

namespace kelvora {
// An answer of the cloud service that is refused before anything is written:
// not the expected JSON, or a path that would leave its folder.
KELVORA_EXCEPTION_CLASS(InvalidCloudDataFailure, "failures.invalid_cloud_data", true);
// An identifier that cannot stand as one segment of a cloud address (empty,
// "." or ".."): asking with it would reach another resource.
KELVORA_EXCEPTION_CLASS(InvalidIdentifierFailure, "failures.invalid_identifier", true);
// A list of the cloud service that does not end: pages past its own total,
// empty pages without a last one, or more items than a sync takes.
KELVORA_EXCEPTION_CLASS(EndlessCloudListFailure, "failures.endless_cloud_list", true);
} // namespace kelvora
