#pragma once

#include <chrono>
#include <memory>

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QString>

#include "core/config/build_variant.h"
#include "core/enums/bluetooth_characteristic_type.h"
#include "core/utils/byte_stream.h"
#include "services/bluetooth/device_links.h"

namespace kelvora {

class BluetoothStrategy;
class ScanResultStream;

// Every Bluetooth LE exchange with a board goes through here. A single
// operation connects, discovers, performs and disconnects; a longer exchange
// connects once and passes alreadyConnected to each operation.
class BluetoothService final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BluetoothService)
public:
    static constexpr std::chrono::milliseconds scanDuration{30000};

    // Creates the build's strategy and waits until it follows the adapter.
    static QCoro::Task<std::shared_ptr<BluetoothService>> initialize(BuildVariant variant = BuildVariant::current);

    explicit BluetoothService(std::shared_ptr<BluetoothStrategy> strategy);
    ~BluetoothService() override;

    bool isBluetoothAvailable() const;
    ScanResultStream *scanResultStream() const;

    QCoro::Task<> startScan();
    QCoro::Task<> stopScan();
    QCoro::Task<> connect(QString deviceId);
    QCoro::Task<> discoverServices(QString deviceId);
    QCoro::Task<> disconnect(QString deviceId);

    QCoro::Task<QByteArray> readCharacteristic(QString deviceId, BluetoothCharacteristicType type,
                                               bool alreadyConnected = false);
    QCoro::Task<> writeCharacteristic(QString deviceId, BluetoothCharacteristicType type, QByteArray bytes,
                                      bool alreadyConnected = false);
    QCoro::Task<ByteStreamPtr> subscribeToNotifications(QString deviceId, BluetoothCharacteristicType type,
                                                        bool alreadyConnected = false);
    QCoro::Task<> unsubscribeFromNotifications(QString deviceId, BluetoothCharacteristicType type,
                                               bool alreadyConnected = false);
    // The subscription is cancelled when that device disconnects.
    QCoro::Task<> cancelSubscriptionWhenDisconnected(QString deviceId, ByteStreamSubscriptionPtr subscription);

    // How many operations and exchanges hold the device's connection.
    int connectionUsers(const QString &deviceId) const { return m_links.users(deviceId); }

private:
    QCoro::Task<QByteArray> readOnce(QString deviceId, BluetoothCharacteristicType type, bool alreadyConnected,
                                     std::shared_ptr<bool> connected);
    QCoro::Task<> writeOnce(QString deviceId, BluetoothCharacteristicType type, QByteArray bytes,
                            bool alreadyConnected, std::shared_ptr<bool> connected);
    QCoro::Task<ByteStreamPtr> subscribeOnce(QString deviceId, BluetoothCharacteristicType type,
                                             bool alreadyConnected, std::shared_ptr<bool> connected);
    QCoro::Task<> openConnection(QString deviceId, std::shared_ptr<bool> connected);
    // Gives up one hold on the connection; the last one closes it.
    QCoro::Task<> releaseConnection(QString deviceId, bool held);

    std::shared_ptr<BluetoothStrategy> m_strategy;
    DeviceLinks m_links;
};

} // namespace kelvora
