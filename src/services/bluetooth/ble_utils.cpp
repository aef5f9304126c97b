#include "services/bluetooth/ble_utils.h"

#include <memory>

#include "core/exceptions/failures/bluetooth_failures.h"
#include "core/utils/async.h"
#include "core/utils/async_queue.h"
#include "core/utils/bluetooth/ble_timing.h"
#include "core/utils/byte_stream.h"
#include "services/bluetooth_service.h"

namespace kelvora {

namespace {
// The acknowledgements of one exchange, taken one at a time.
struct AckExchange {
    std::shared_ptr<BluetoothService> service;
    QString deviceId;
    BluetoothCharacteristicType type;
    std::chrono::milliseconds ackTimeout;
    AsyncQueue<QByteArray> acks;
    std::unique_ptr<ByteStreamSubscription> subscription;

    void cancel()
    {
        if (subscription)
            subscription->cancel();
        acks.close();
    }
};

QCoro::Task<> writeUnacknowledged(std::shared_ptr<AckExchange> exchange, QByteArray bytes)
{
    // Its failure shows as a missing acknowledgement.
    co_await exchange->service->writeCharacteristic(exchange->deviceId, exchange->type, bytes, true);
}

QCoro::Task<QByteArray> sendAndTakeAck(std::shared_ptr<AckExchange> exchange, QByteArray bytes)
{
    // Anything already queued came before this write (a repeated or late
    // acknowledgement of an earlier one), so it cannot acknowledge it.
    exchange->acks.clear();
    // The wait below starts while the write is still under way, and the queue
    // keeps an acknowledgement that comes before the write completes.
    runDetached(writeUnacknowledged(exchange, std::move(bytes)));
    const std::optional<QByteArray> ack = co_await exchange->acks.next(exchange->ackTimeout);
    if (!ack)
        throw BluetoothOperationFailure(
            QStringLiteral("Write-notify semaphore: notification stream closed unexpectedly."));
    co_return *ack;
}
} // namespace

QCoro::Task<> BleUtils::writeNotifySemaphore(std::shared_ptr<BluetoothService> service, Operation operation,
                                             BluetoothCharacteristicType type, QString deviceId,
                                             std::chrono::milliseconds ackTimeout)
{
    auto exchange = std::make_shared<AckExchange>();
    exchange->service = std::move(service);
    exchange->deviceId = deviceId;
    exchange->type = type;
    exchange->ackTimeout = BleTiming::timeout(ackTimeout);

    ByteStreamPtr stream = co_await exchange->service->subscribeToNotifications(deviceId, type, true);
    AckExchange *raw = exchange.get();
    exchange->subscription = std::make_unique<ByteStreamSubscription>(
        stream, [raw](const QByteArray &value) { raw->acks.push(value); }, [raw] { raw->acks.close(); });

    std::exception_ptr failure;
    try {
        // Named first: g++ 12 destroys a lambda made into a std::function inside
        // a co_await expression twice.
        const Send send = [exchange](QByteArray bytes) { return sendAndTakeAck(exchange, std::move(bytes)); };
        co_await operation(send);
    } catch (...) {
        failure = std::current_exception();
    }
    exchange->cancel();
    if (!failure) {
        co_await exchange->service->unsubscribeFromNotifications(deviceId, type, true);
        co_return;
    }
    try {
        co_await exchange->service->unsubscribeFromNotifications(deviceId, type, true);
    } catch (...) {
        // The exchange's own failure says more than the clean-up's.
    }
    std::rethrow_exception(failure);
}

} // namespace kelvora
