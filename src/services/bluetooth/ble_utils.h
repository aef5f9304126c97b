#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include "core/enums/bluetooth_characteristic_type.h"

namespace kelvora {

class BluetoothService;

class BleUtils final {
public:
    static constexpr std::chrono::milliseconds defaultAckTimeout{10000};

    // Writes a message and returns the board's acknowledgement.
    using Send = std::function<QCoro::Task<QByteArray>(QByteArray)>;
    using Operation = std::function<QCoro::Task<>(Send)>;

    // Runs a many-message exchange on the connection the caller opened, in one
    // turn of the device (BluetoothExchange::writeNotifySemaphore): a second
    // exchange on the device waits for this one. Inside the operation, use
    // send only: another request to the device would wait for the exchange.
    // Always unsubscribes, keeping the connection.
    static QCoro::Task<> writeNotifySemaphore(std::shared_ptr<BluetoothService> service, Operation operation,
                                              BluetoothCharacteristicType type, QString deviceId,
                                              std::chrono::milliseconds ackTimeout = defaultAckTimeout);
};

} // namespace kelvora
