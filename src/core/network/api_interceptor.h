#pragma once

#include <optional>

#include <QCoroTask>

#include "core/network/api_error.h"
#include "core/network/api_request.h"

namespace kelvora {

// A hook of the client's chain, run for every failed call in chain order.
class ApiInterceptor {
public:
    virtual ~ApiInterceptor() = default;

    // No value passes the error on to the next hook (the caller receives it
    // after the last one); a response completes the call with it instead and
    // ends the chain. Throwing replaces the error and ends the chain as well.
    virtual QCoro::Task<std::optional<ApiResponse>> onError(ApiError error, ApiRequest request) = 0;
};

} // namespace kelvora
