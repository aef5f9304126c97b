/*
 * Turns any thrown value into a failure of the CustomException family, hands it to the caller's
 * handler, then runs the finally handler. Errors from the HTTP client become a cloud-unreachable
 * failure, a page-not-found failure or an UnknownFailure; other thrown values keep their text in
 * an UnknownFailure. When a caller passes no debug flag, getErrorMessage reads it from a
 * process-wide source.
 */
#include "core/utils/error_utils.h"

#include <string>

#include <QJsonDocument>
#include <QJsonObject>

#include "core/exceptions/failures/network_failures.h"
#include "core/exceptions/failures/unknown_failure.h"
#include "core/network/api_error.h"

namespace kelvora {

namespace {

// An answer in the cloud service's own error form: {"error": {...}}.
bool isServiceError(const QByteArray &body)
{
    return QJsonDocument::fromJson(body).object().value(QStringLiteral("error")).isObject();
}

// Calls onError with the failure made from the error.
void dispatch(std::exception_ptr error, const ErrorUtils::FailureHandler &onError)
{
    try {
        std::rethrow_exception(error);
    } catch (const CustomException &failure) {
        onError(failure, nullptr);
    } catch (const ApiError &apiError) {
        if (apiError.serverUnreachable())
            onError(CloudUnreachableFailure::forConfiguredCloud(apiError.message()), &apiError);
        else if (apiError.kind() == ApiErrorKind::badResponse && apiError.statusCode() == 404 &&
                 !isServiceError(apiError.responseBody()))
            onError(CloudPageNotFoundFailure::forConfiguredCloud(apiError.message(), apiError.address(),
                                                                 apiError.requestPath()),
                    &apiError);
        else
            onError(UnknownFailure(apiError.message()), &apiError);
    } catch (const std::exception &e) {
        onError(UnknownFailure(QString::fromUtf8(e.what())), nullptr);
    } catch (const QString &text) {
        onError(UnknownFailure(text), nullptr);
    } catch (const std::string &text) {
        onError(UnknownFailure(QString::fromStdString(text)), nullptr);
    } catch (const char *text) {
        onError(UnknownFailure(QString::fromUtf8(text)), nullptr);
    } catch (...) {
        onError(UnknownFailure(QStringLiteral("Unknown error")), nullptr);
    }
}

} // namespace

void ErrorUtils::finish(std::exception_ptr error, const FailureHandler &onError, const FinallyHandler &onFinally)
{
    // With no error, or with no onError, dispatch is skipped and only onFinally runs.
    if (error && onError) {
        try {
            dispatch(error, onError);
        } catch (...) {
            if (onFinally)
                onFinally();
            throw;
        }
    }
    if (onFinally)
        onFinally();
}

namespace {

std::function<bool()> &debugModeSource()
{
    static std::function<bool()> source;
    return source;
}

} // namespace

void ErrorUtils::setDebugModeSource(std::function<bool()> source)
{
    debugModeSource() = std::move(source);
}

QString ErrorUtils::getErrorMessage(const CustomException *error, std::optional<bool> debugMode)
{
    const UnknownFailure unknown(QStringLiteral("Unknown error"));
    if (!error)
        error = &unknown;
    // A debugMode passed by the caller wins; otherwise the source is called, and an unset source
    // means off.
    const bool debug = debugMode.value_or(debugModeSource() && debugModeSource()());
    return debug ? error->toDebugString() : error->toString();
}

} // namespace kelvora
