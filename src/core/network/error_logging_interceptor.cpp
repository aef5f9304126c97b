/*
 * Logs network failures as a warning and to the crash-report facade, then returns no value, so the
 * error goes on down the hook chain unchanged.
 */
#include "core/network/error_logging_interceptor.h"

#include "core/network/network_logging.h"
#include "core/utils/crashlytics.h"

namespace kelvora {

bool ErrorLoggingInterceptor::isNetworkFailure(const ApiError &error)
{
    // Any 5xx status counts, whatever the kind: 503 is a failure, while 404 falls to the switch
    // and, as badResponse, is not.
    if (error.hasResponse() && *error.statusCode() >= 500)
        return true;
    switch (error.kind()) {
    case ApiErrorKind::connectionTimeout:
    case ApiErrorKind::sendTimeout:
    case ApiErrorKind::receiveTimeout:
    case ApiErrorKind::unknown:
        return true;
    default:
        return false;
    }
}

QCoro::Task<std::optional<ApiResponse>> ErrorLoggingInterceptor::onError(ApiError error, ApiRequest)
{
    if (isNetworkFailure(error)) {
        const QString line = QStringLiteral("Network Request Failed: ") + error.message();
        qCWarning(lcNetwork).noquote() << line;
        co_await AppCrashlytics::instance().log(line);
    }
    co_return std::nullopt;
}

} // namespace kelvora
