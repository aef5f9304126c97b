/*
 * Implements the move-only exchange that holds a device's turn and, when it opened it, the
 * connection. Each public operation checks the characteristic's property, then takes the shared
 * State through openState, which throws once the exchange is closed, and hands a copy to an
 * ExchangeRequests helper. That copy keeps the turn guard alive until the helper's coroutine ends,
 * even after close. The acknowledged exchange subscribes, pushes each notification into a queue,
 * and pairs every detached write with the next queued value. close() and drop() both move the
 * State out, mark it closed and disconnect only if the exchange owns the connection; drop does not
 * wait.
 */
#include "services/bluetooth/bluetooth_exchange.h"

#include <exception>
#include <stdexcept>

#include <QLoggingCategory>

#include "core/exceptions/failures/bluetooth_failures.h"
#include "core/utils/async.h"
#include "core/utils/async_queue.h"
#include "core/utils/bluetooth/ble_timing.h"
#include "core/utils/bluetooth/bluetooth_utils.h"
#include "services/bluetooth_service.h"

namespace kelvora {

namespace {
// With QtFatalMsg as the threshold, the debug and warning lines in this file show only when
// logging rules enable the category.
Q_LOGGING_CATEGORY(lcExchange, "kelvora.bluetooth", QtFatalMsg)

using Property = BluetoothCharacteristicProperty;
} // namespace

// Shared by the exchange and the requests it started without waiting; the
// device's turn passes on when the last of them lets go.
struct BluetoothExchange::State {
    std::shared_ptr<BluetoothService> service;
    QString deviceId;
    // Released when the last StatePtr copy goes, which is after the exchange and every request
    // still holding the State have ended.
    AsyncMutex::Guard turn;
    // True only when openExchange connected itself; only then do close and drop disconnect.
    bool ownsConnection = false;
    // Cleared by close or drop on the State, so running requests see the same flag the exchange
    // saw.
    bool open = true;
};

namespace {
using StatePtr = std::shared_ptr<BluetoothExchange::State>;

// The acknowledgements of one acknowledged exchange, taken one at a time.
struct Acknowledgements {
    // Keeps the exchange's State, and so its turn, alive for as long as any send or detached write
    // uses these acknowledgements.
    StatePtr exchange;
    BluetoothCharacteristicType type{};
    std::chrono::milliseconds timeout{};
    AsyncQueue<QByteArray> queue;
    // Feeds the queue from the notification stream until cancelled.
    std::unique_ptr<ByteStreamSubscription> subscription;

    // Cancels the feed first, then closes the queue, so a waiting next() returns without a value
    // instead of waiting for the timeout.
    void cancel()
    {
        if (subscription)
            subscription->cancel();
        queue.close();
    }
};
} // namespace

// The requests of an exchange, in its turn of the device.
struct ExchangeRequests {
    // Started detached by drop, so no one awaits its failure; its State copy holds the turn until
    // the disconnect has ended.
    static QCoro::Task<> disconnectQuietly(StatePtr state)
    {
        try {
            co_await state->service->inTurn(state->service->disconnecting(state->deviceId));
        } catch (const std::exception &e) {
            // Whatever ended the exchange says more than its clean-up.
            qCWarning(lcExchange) << "The link of a dropped exchange did not close:" << e.what();
        }
    }

    // Tried once and without connecting first. Because it is detached, its State copy keeps the
    // turn while the write is under way, even if the exchange has closed meanwhile.
    static QCoro::Task<> writeUnacknowledged(StatePtr state, BluetoothCharacteristicType type, QByteArray bytes)
    {
        try {
            co_await state->service->inTurn(
                state->service->writing(state->deviceId, type, std::move(bytes), false, false));
        } catch (const std::exception &e) {
            // Shows as the missing acknowledgement.
            qCDebug(lcExchange) << "An acknowledged write failed:" << e.what();
        }
    }

    // The acknowledgement is whatever notification arrives next after the queue is cleared; its
    // content is not checked here.
    static QCoro::Task<QByteArray> sendAndTakeAck(std::shared_ptr<Acknowledgements> acks, QByteArray bytes)
    {
        // Anything already queued came before this write (a repeated or late
        // acknowledgement of an earlier one), so it cannot acknowledge it.
        acks->queue.clear();
        // The wait below starts while the write is still under way, and the queue
        // keeps an acknowledgement that comes before the write completes.
        runDetached(writeUnacknowledged(acks->exchange, acks->type, std::move(bytes)));
        // An empty result means the queue was closed, by cancel or by the stream ending, before
        // any notification came.
        std::optional<QByteArray> ack = co_await acks->queue.next(acks->timeout);
        if (!ack)
            throw BluetoothOperationFailure(
                QStringLiteral("Write-notify semaphore: notification stream closed unexpectedly."));
        co_return std::move(*ack);
    }

    static QCoro::Task<> unsubscribeQuietly(StatePtr state, BluetoothCharacteristicType type)
    {
        try {
            co_await state->service->inTurn(state->service->unsubscribing(state->deviceId, type, false));
        } catch (const std::exception &e) {
            // The exchange's own failure says more than the clean-up's.
            qCDebug(lcExchange) << "Notifications of a failed exchange stayed on:" << e.what();
        }
    }

    static QCoro::Task<> acknowledged(StatePtr state, BleUtils::Operation operation, BluetoothCharacteristicType type,
                                      std::chrono::milliseconds ackTimeout)
    {
        // Kept by shared_ptr because every send lambda handed to the operation copies it, so the
        // queue outlives each pending send.
        auto acks = std::make_shared<Acknowledgements>();
        acks->exchange = state;
        acks->type = type;
        acks->timeout = BleTiming::timeout(ackTimeout);

        // Subscribing is retried by the wrapper and needs no connect; if it throws, nothing was
        // subscribed and nothing is cleaned up.
        ByteStreamPtr stream =
            co_await state->service->inTurn(state->service->subscribing(state->deviceId, type, false));
        // The handlers capture a plain pointer: capturing acks itself would make acks own a
        // subscription that owns acks.
        Acknowledgements *raw = acks.get();
        acks->subscription = std::make_unique<ByteStreamSubscription>(
            stream, [raw](const QByteArray &value) { raw->queue.push(value); }, [raw] { raw->queue.close(); });

        // The operation's failure is held so the subscription is cancelled and the queue closed
        // before the failure goes on.
        std::exception_ptr failure;
        try {
            co_await operation([acks](QByteArray bytes) { return sendAndTakeAck(acks, std::move(bytes)); });
        } catch (...) {
            failure = std::current_exception();
        }
        // Cancelling before unsubscribing keeps notifications that arrive during the unsubscribe
        // out of the queue.
        acks->cancel();
        if (!failure) {
            // On success the unsubscribe is awaited and retried, and its failure reaches the
            // caller.
            co_await state->service->inTurn(state->service->unsubscribing(state->deviceId, type));
            co_return;
        }
        // The failure is thrown when it happens; the board hears the unsubscribe
        // after the write still under way, and the exchange's turn lasts until it is done.
        runDetached(unsubscribeQuietly(state, type));
        std::rethrow_exception(failure);
    }

    // The exchange's own requests, each holding the exchange until it ends.
    static QCoro::Task<QByteArray> readIn(StatePtr state, BluetoothCharacteristicType type)
    {
        // connectFirst false: the connection was opened by openExchange or by the caller.
        co_return co_await state->service->inTurn(state->service->reading(state->deviceId, type, false));
    }

    static QCoro::Task<> writeIn(StatePtr state, BluetoothCharacteristicType type, QByteArray bytes)
    {
        // A plain write uses the retry wrapper, unlike the acknowledged write.
        co_await state->service->inTurn(state->service->writing(state->deviceId, type, std::move(bytes), false));
    }

    static QCoro::Task<ByteStreamPtr> subscribeIn(StatePtr state, BluetoothCharacteristicType type)
    {
        co_return co_await state->service->inTurn(state->service->subscribing(state->deviceId, type, false));
    }

    static QCoro::Task<> unsubscribeIn(StatePtr state, BluetoothCharacteristicType type)
    {
        // Retried by the wrapper, unlike the one-try clean-up after a failed acknowledged
        // exchange.
        co_await state->service->inTurn(state->service->unsubscribing(state->deviceId, type));
    }
};

// Made only by BluetoothService; ownsConnection is true when openExchange connected itself.
BluetoothExchange::BluetoothExchange(std::shared_ptr<BluetoothService> service, QString deviceId,
                                     AsyncMutex::Guard turn, bool ownsConnection)
    : m_state(std::make_shared<State>())
{
    m_state->service = std::move(service);
    m_state->deviceId = std::move(deviceId);
    m_state->turn = std::move(turn);
    m_state->ownsConnection = ownsConnection;
}

// Leaves other without a State, so its destructor's drop does nothing.
BluetoothExchange::BluetoothExchange(BluetoothExchange &&other) noexcept : m_state(std::move(other.m_state)) {}

BluetoothExchange &BluetoothExchange::operator=(BluetoothExchange &&other) noexcept
{
    if (this != &other) {
        // Gives up this exchange's own turn first, starting a detached disconnect if it owns the
        // link.
        drop();
        m_state = std::move(other.m_state);
    }
    return *this;
}

BluetoothExchange::~BluetoothExchange()
{
    drop();
}

void BluetoothExchange::drop()
{
    // Moving the State out empties this object at once; requests still running keep their copies,
    // so the turn passes on only when they and the disconnect end.
    const StatePtr state = std::move(m_state);
    // A moved-from or already closed exchange has nothing to give up.
    if (!state || !state->open)
        return;
    state->open = false;
    if (state->ownsConnection)
        runDetached(ExchangeRequests::disconnectQuietly(state));
}

QString BluetoothExchange::deviceId() const
{
    // Empty once moved from, closed or dropped, since each of these takes the State away.
    return m_state ? m_state->deviceId : QString();
}

bool BluetoothExchange::isOpen() const
{
    return m_state && m_state->open;
}

const std::shared_ptr<BluetoothExchange::State> &BluetoothExchange::openState() const
{
    // Closed, dropped and moved-from exchanges all end here.
    if (!isOpen())
        throw BluetoothOperationFailure(QStringLiteral("The Bluetooth exchange is closed"));
    return m_state;
}

QCoro::Task<QByteArray> BluetoothExchange::readCharacteristic(BluetoothCharacteristicType type)
{
    // The property check comes before openState, so an unsupported type reports the property
    // failure even on a closed exchange.
    BluetoothService::checkProperty(type, Property::read, QStringLiteral("read"));
    return ExchangeRequests::readIn(openState(), type);
}

QCoro::Task<> BluetoothExchange::writeCharacteristic(BluetoothCharacteristicType type, QByteArray bytes)
{
    BluetoothService::checkProperty(type, Property::write, QStringLiteral("write"));
    return ExchangeRequests::writeIn(openState(), type, std::move(bytes));
}

QCoro::Task<ByteStreamPtr> BluetoothExchange::subscribeToNotifications(BluetoothCharacteristicType type)
{
    BluetoothService::checkProperty(type, Property::notify, QStringLiteral("notify"));
    return ExchangeRequests::subscribeIn(openState(), type);
}

QCoro::Task<> BluetoothExchange::unsubscribeFromNotifications(BluetoothCharacteristicType type)
{
    BluetoothService::checkProperty(type, Property::notify, QStringLiteral("unsubscribe from notifications"));
    return ExchangeRequests::unsubscribeIn(openState(), type);
}

QCoro::Task<> BluetoothExchange::writeNotifySemaphore(BleUtils::Operation operation, BluetoothCharacteristicType type,
                                                      std::chrono::milliseconds ackTimeout)
{
    return ExchangeRequests::acknowledged(openState(), std::move(operation), type, ackTimeout);
}

QCoro::Task<> BluetoothExchange::close()
{
    // The State is moved out before any await, so isOpen is false at once and a second close
    // returns immediately.
    StatePtr state = std::move(m_state);
    if (!state || !state->open)
        co_return;
    state->open = false;
    if (state->ownsConnection)
        co_await state->service->inTurn(state->service->disconnecting(state->deviceId));
}

QCoro::Task<> BluetoothExchange::closeAfter(QCoro::Task<> work)
{
    // The work's failure is held so that close still runs.
    std::exception_ptr error;
    try {
        co_await std::move(work);
    } catch (...) {
        error = std::current_exception();
    }
    try {
        co_await close();
    } catch (const std::exception &closeError) {
        qCWarning(lcExchange) << "Disconnecting after an exchange failed:" << closeError.what();
    }
    // Only the work's failure is rethrown; a close failure was logged above.
    if (error)
        std::rethrow_exception(error);
}

} // namespace kelvora
