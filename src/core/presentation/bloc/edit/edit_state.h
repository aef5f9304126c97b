/*
 * Where a save stands and, after a failure, what failed; compared by value before publishing.
 */
#pragma once

#include "core/exceptions/custom_exception.h"

namespace kelvora {

enum class EditStatus { initial, loading, success, failure };

struct EditState {
    EditStatus status = EditStatus::initial;
    FailurePtr exception;

    bool operator==(const EditState &) const = default;
};

} // namespace kelvora
