/*
 * Where a one-record load stands, its last failure and the loaded record; equality covers all
 * three, so publishing an identical state is skipped.
 */
#pragma once

#include <optional>

#include "core/exceptions/custom_exception.h"

namespace kelvora {

enum class DetailStatus { initial, loading, success, failure };

template <class T> struct DetailState {
    DetailStatus status = DetailStatus::initial;
    FailurePtr exception;
    std::optional<T> data;

    bool operator==(const DetailState &) const = default;
};

} // namespace kelvora
