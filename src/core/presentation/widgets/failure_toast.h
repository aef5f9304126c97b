#pragma once

#include "core/exceptions/custom_exception.h"

namespace kelvora {

// Shows a failure as a toast: its translated message under the error title,
// or under the warning title for a warning unless `alwaysError` is set.
void showFailureToast(const CustomException &failure, bool alwaysError = false);

} // namespace kelvora
