/*
 * Helpers for retrying device-link operations. retryWait sorts the exception of a failed attempt
 * and either throws a BluetoothOperationFailure or returns how long to wait before the next
 * attempt, leaving breadcrumbs through note along the way. Only standard exceptions whose text
 * mentions a time-out, a connection, a disconnection or a missing device are retried. failOnce and
 * errorText turn any exception into that failure or into a message.
 */
#include "core/utils/bluetooth/bluetooth_utils.h"

#include "core/exceptions/failures/bluetooth_failures.h"
#include "core/platform/ble_client.h"
#include "core/utils/async.h"
#include "core/utils/bluetooth/ble_timing.h"
#include "core/utils/crashlytics.h"

namespace kelvora {

namespace {
bool speaksOfTransientFailure(const QString &text)
{
    // Matching ignores case, so "Connection lost" and "TIMEOUT" both count.
    const QString lower = text.toLower();
    return lower.contains(QLatin1String("timeout")) || lower.contains(QLatin1String("connection")) ||
           lower.contains(QLatin1String("disconnected")) || lower.contains(QLatin1String("device not found"));
}
} // namespace

void BluetoothUtils::note(const QString &breadcrumb)
{
    // The log runs detached; its failure goes to the uncaught-error hook, not to the caller.
    runDetached(AppCrashlytics::instance().log(breadcrumb));
}

QCoro::Task<> BluetoothUtils::sleep(std::chrono::milliseconds duration)
{
    return BleTiming::sleep(duration);
}

QString BluetoothUtils::errorText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const CustomException &e) {
        return e.toString();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

std::chrono::milliseconds BluetoothUtils::retryWait(std::exception_ptr error, const QString &operationName, int attempt,
                                                    BuildVariant variant)
{
    const QString failed = QStringLiteral("BLE: Failed ") + operationName;
    // For the current build variant, a BleClientException fails at once without retry; any other
    // exception falls through to the sorting below.
    if (variant == BuildVariant::current) {
        try {
            std::rethrow_exception(error);
        } catch (const BleClientException &e) {
            note(failed);
            throw BluetoothOperationFailure(QString::fromUtf8(e.what()));
        } catch (...) {
        }
    }
    // CustomException is caught before std::exception, so a CustomException that also derives from
    // std::exception still takes the no-retry path.
    try {
        std::rethrow_exception(error);
    } catch (const CustomException &e) {
        // The program's own failures are errors, not exceptions: never retried.
        note(QStringLiteral("BLE: Unexpected Error in ") + operationName);
        note(QStringLiteral("BLE: Exhausted retries for ") + operationName);
        throw BluetoothOperationFailure(QStringLiteral("Operation \"%1\" failed after %2 attempts: Exception: %3")
                                            .arg(operationName)
                                            .arg(maxAttempts)
                                            .arg(e.toString()));
    } catch (const std::exception &e) {
        const QString text = QString::fromUtf8(e.what());
        if (!speaksOfTransientFailure(text)) {
            note(failed);
            throw BluetoothOperationFailure(text);
        }
        note(QStringLiteral("BLE: Generic Error in %1 (Attempt %2/%3): %4")
                 .arg(operationName)
                 .arg(attempt)
                 .arg(maxAttempts)
                 .arg(text));
        // At or beyond maxAttempts the failure is thrown; otherwise the wait grows with the
        // attempt, so attempt 2 waits twice retryStep.
        if (attempt >= maxAttempts) {
            note(failed);
            throw BluetoothOperationFailure(text);
        }
        return retryStep * attempt;
    } catch (...) {
        note(QStringLiteral("BLE: Unexpected Error in ") + operationName);
        note(QStringLiteral("BLE: Exhausted retries for ") + operationName);
        throw BluetoothOperationFailure(QStringLiteral("Operation \"%1\" failed after %2 attempts: Exception: %3")
                                            .arg(operationName)
                                            .arg(maxAttempts)
                                            .arg(errorText(std::current_exception())));
    }
}

void BluetoothUtils::failOnce(std::exception_ptr error, const QString &operationName)
{
    // Always throws and never returns, whatever the exception was.
    note(QStringLiteral("BLE: Failed ") + operationName);
    throw BluetoothOperationFailure(errorText(error));
}

} // namespace kelvora
