#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <optional>

#include <QCoroTask>
#include <QString>

#include "core/config/build_variant.h"

namespace kelvora {

// The retry wrappers of every Bluetooth operation: whatever fails reaches the
// caller as a BluetoothOperationFailure.
class BluetoothUtils final {
public:
    static constexpr int maxAttempts = 3;
    static constexpr std::chrono::milliseconds retryStep{500};

    // Up to three attempts, waiting 500 ms times the attempt between them,
    // for link failures whose text speaks of a time-out, the connection, a
    // disconnection or a device not found; everything else fails at once.
    // The current build never retries the platform client's own refusals;
    // the earlier build judges them by their text too.
    template <class T>
    static QCoro::Task<T> executeWithRetry(std::function<QCoro::Task<T>()> operation, QString operationName,
                                           BuildVariant variant = BuildVariant::current)
    {
        note(QStringLiteral("BLE: Starting ") + operationName);
        for (int attempt = 1;; ++attempt) {
            std::exception_ptr error;
            try {
                co_return co_await runNoted<T>(operation, operationName);
            } catch (...) {
                error = std::current_exception();
            }
            // Throws the final failure when there is no further attempt.
            const std::chrono::milliseconds wait = retryWait(error, operationName, attempt, variant);
            co_await sleep(wait);
        }
    }

    template <class T>
    static QCoro::Task<T> executeWithoutRetry(std::function<QCoro::Task<T>()> operation, QString operationName)
    {
        note(QStringLiteral("BLE: Starting ") + operationName);
        std::exception_ptr error;
        try {
            co_return co_await runNoted<T>(operation, operationName);
        } catch (...) {
            error = std::current_exception();
        }
        failOnce(error, operationName);
    }

    // The text a thrown value shows: a failure's translation key, an
    // exception's own text.
    static QString errorText(std::exception_ptr error);

private:
    template <class T> static QCoro::Task<T> runNoted(std::function<QCoro::Task<T>()> operation, QString operationName)
    {
        if constexpr (std::is_void_v<T>) {
            co_await operation();
            note(QStringLiteral("BLE: Completed %1 successfully").arg(operationName));
        } else {
            T result = co_await operation();
            note(QStringLiteral("BLE: Completed %1 successfully").arg(operationName));
            co_return result;
        }
    }

    static void note(const QString &breadcrumb);
    static QCoro::Task<> sleep(std::chrono::milliseconds duration);
    static std::chrono::milliseconds retryWait(std::exception_ptr error, const QString &operationName, int attempt,
                                               BuildVariant variant);
    [[noreturn]] static void failOnce(std::exception_ptr error, const QString &operationName);
};

} // namespace kelvora
