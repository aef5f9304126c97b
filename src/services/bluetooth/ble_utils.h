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

    // Runs a many-message exchange on an open connection: subscribes to the
    // characteristic, and each send writes and takes the next notification
    // as the acknowledgement. Always unsubscribes, keeping the connection.
    static QCoro::Task<> writeNotifySemaphore(std::shared_ptr<BluetoothService> service, Operation operation,
                                              BluetoothCharacteristicType type, QString deviceId,
                                              std::chrono::milliseconds ackTimeout = defaultAckTimeout);
};

} // namespace kelvora
