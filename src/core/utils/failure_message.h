#pragma once

#include <optional>

#include <QString>

#include "core/exceptions/custom_exception.h"

namespace kelvora {

// The text shown for a failure: its translation, with the values a failure
// names (the host of a cloud that cannot be reached, say), or its debug form
// while the debug flag is on (see ErrorUtils::getErrorMessage).
QString failureMessage(const CustomException *failure = nullptr, std::optional<bool> debugMode = std::nullopt);

inline QString failureMessage(const FailurePtr &failure, std::optional<bool> debugMode = std::nullopt)
{
    return failureMessage(failure.get(), debugMode);
}

} // namespace kelvora
