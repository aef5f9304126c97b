#pragma once

#include <concepts>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

#include <QCoroTask>
#include <QString>

#include "core/exceptions/custom_exception.h"

namespace kelvora {

class ApiError;

// Where errors become failures of the CustomException family and where the
// text shown for a failure is chosen.
class ErrorUtils final {
public:
    // Receives the failure and, when the error came from the HTTP client, that
    // client error (otherwise null). Both are valid only during the call: keep
    // a failure with clone().
    using FailureHandler = std::function<void(const CustomException &failure, const ApiError *apiError)>;
    using FinallyHandler = std::function<void()>;

    // Awaits the action; any error it raises goes to onError as a failure and
    // never to the caller. onFinally runs exactly once, after the action and
    // after onError, also when onError throws (whose error then propagates).
    template <class T>
    static QCoro::Task<> runWithErrorHandling(QCoro::Task<T> action, FailureHandler onError,
                                              FinallyHandler onFinally = {})
    {
        return runWithErrorHandling([task = std::move(action)]() mutable { return std::move(task); },
                                    std::move(onError), std::move(onFinally));
    }

    // The same with an action that makes the task when called. The callable is
    // kept in this coroutine's frame until the task ends, so a capturing
    // coroutine lambda is safe here.
    template <class Action>
    requires std::invocable<Action &>
    static QCoro::Task<> runWithErrorHandling(Action action, FailureHandler onError, FinallyHandler onFinally = {})
    {
        std::exception_ptr error;
        try {
            co_await std::invoke(action);
        } catch (...) {
            error = std::current_exception();
        }
        finish(error, onError, onFinally);
    }

    // The text to translate and show: the failure's translation key, or its
    // debug form while the debug flag (AppService's) is on. A caller that
    // names no flag gets the one of setDebugModeSource. No failure counts as
    // an UnknownFailure with the message "Unknown error".
    static QString getErrorMessage(const CustomException *error = nullptr,
                                   std::optional<bool> debugMode = std::nullopt);
    static QString getErrorMessage(const FailurePtr &error, std::optional<bool> debugMode = std::nullopt)
    {
        return getErrorMessage(error.get(), debugMode);
    }

    // Where the debug flag is read when a caller names none; the application
    // points it at AppService when it registers its services. Unset: off.
    static void setDebugModeSource(std::function<bool()> source);

private:
    static void finish(std::exception_ptr error, const FailureHandler &onError, const FinallyHandler &onFinally);
};

} // namespace kelvora
