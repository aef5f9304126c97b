#pragma once

#include "core/network/api_interceptor.h"

namespace kelvora {

// First hook of the client: notes network failures in the crash-report facade
// and passes every error on unchanged.
class ErrorLoggingInterceptor final : public ApiInterceptor {
public:
    // A 5xx answer, a time-out, or no answer at all; never another HTTP status.
    static bool isNetworkFailure(const ApiError &error);

    QCoro::Task<std::optional<ApiResponse>> onError(ApiError error, ApiRequest request) override;
};

} // namespace kelvora
