#pragma once

#include <chrono>
#include <memory>

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include "core/enums/bluetooth_characteristic_type.h"
#include "core/utils/async_mutex.h"
#include "core/utils/byte_stream.h"
#include "services/bluetooth/ble_utils.h"

namespace kelvora {

class BluetoothService;
struct ExchangeRequests;

// One owner's exchange of many requests with a board, from
// BluetoothService::openExchange to close(). It holds the device's turn all
// along, so no other exchange or single operation on that device runs in
// between, and it always gives the connection back:
//
//     BluetoothExchange exchange = co_await bluetooth.openExchange(deviceId);
//     const QByteArray status = co_await exchange.readCharacteristic(Type::eeType);
//     co_await exchange.writeNotifySemaphore(readSlots, Type::eeRead);
//     co_await exchange.close();
//
// - Opening waits for the device's turn, then connects and discovers the
//   services (unless the caller's own connection is used, see openExchange).
//   When that fails, the link is closed again and the failure thrown.
// - close() disconnects and throws a failed disconnect; the turn passes on
//   either way.
// - An exchange dropped without close() (a failure thrown through its owner,
//   an early return) disconnects without waiting, and the turn passes on only
//   once that disconnect is done: the next exchange starts on a closed link.
// - Every other request to the device waits while the exchange is open, so
//   inside it use its own operations: a BluetoothService call on the same
//   device would wait for the exchange, and the exchange for it.
// - A request the exchange started without waiting (the write under an
//   acknowledgement, the clean-up of a failed acknowledged exchange) keeps
//   the turn until it ends, also after close().
// Its operations behave as BluetoothService's with alreadyConnected. Move-only;
// the user-interface thread only.
class BluetoothExchange final {
public:
    // What the exchange and its requests share; opaque.
    struct State;

    BluetoothExchange(BluetoothExchange &&other) noexcept;
    BluetoothExchange &operator=(BluetoothExchange &&other) noexcept;
    BluetoothExchange(const BluetoothExchange &) = delete;
    BluetoothExchange &operator=(const BluetoothExchange &) = delete;
    ~BluetoothExchange();

    QString deviceId() const;
    // Not closed yet.
    bool isOpen() const;

    QCoro::Task<QByteArray> readCharacteristic(BluetoothCharacteristicType type);
    QCoro::Task<> writeCharacteristic(BluetoothCharacteristicType type, QByteArray bytes);
    QCoro::Task<ByteStreamPtr> subscribeToNotifications(BluetoothCharacteristicType type);
    QCoro::Task<> unsubscribeFromNotifications(BluetoothCharacteristicType type);

    // The acknowledged exchange: subscribes to the characteristic, and each
    // send writes a message once and takes the next notification as its
    // acknowledgement, within ackTimeout. The write is never tried again (the
    // acknowledgement is its answer); a missing acknowledgement throws
    // TimeoutError when it falls due. Unsubscribes at the end; after a failure
    // the unsubscribe runs behind the thrown failure, tried once, still in
    // this exchange's turn. Keeps the connection.
    QCoro::Task<> writeNotifySemaphore(BleUtils::Operation operation, BluetoothCharacteristicType type,
                                       std::chrono::milliseconds ackTimeout = BleUtils::defaultAckTimeout);

    // Disconnects when the exchange connected, and passes the turn on.
    QCoro::Task<> close();
    // Awaits the work, then closes. A failed close is logged and never
    // replaces the work's outcome: finished work stays finished (the board
    // holds what was written), and a failure keeps its own cause. The
    // exchange outlives the returned task.
    QCoro::Task<> closeAfter(QCoro::Task<> work);

private:
    friend class BluetoothService;

    BluetoothExchange(std::shared_ptr<BluetoothService> service, QString deviceId, AsyncMutex::Guard turn,
                      bool ownsConnection);
    const std::shared_ptr<State> &openState() const;
    // Gives the exchange up without waiting: see the destructor.
    void drop();

    std::shared_ptr<State> m_state;
};

} // namespace kelvora
