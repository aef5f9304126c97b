#pragma once

#include <chrono>

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QString>

#include "core/utils/byte_stream.h"

namespace kelvora {

class ScanResultStream;

// How the application reaches the boards over Bluetooth LE; one per build.
// Operations that need the adapter fail with BluetoothNotAvailableFailure
// while it is off. Read, write and the notification operations need the
// services discovered on the connection first.
class BluetoothStrategy : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~BluetoothStrategy() override = default;

    // Starts following the adapter and scanning state.
    virtual QCoro::Task<> initialize() = 0;
    virtual bool isAvailable() const = 0;
    virtual ScanResultStream *scanStream() = 0;

    virtual QCoro::Task<> startScan(std::chrono::milliseconds duration) = 0;
    virtual QCoro::Task<> stopScan() = 0;
    virtual QCoro::Task<> connect(QString deviceId) = 0;
    virtual QCoro::Task<> disconnect(QString deviceId) = 0;
    virtual QCoro::Task<> discoverServices(QString deviceId) = 0;
    virtual QCoro::Task<QByteArray> read(QString deviceId, QString serviceUuid, QString characteristicUuid) = 0;
    virtual QCoro::Task<> write(QString deviceId, QString serviceUuid, QString characteristicUuid,
                                QByteArray bytes) = 0;
    // The characteristic's notifications; it ends when the device disconnects.
    virtual ByteStreamPtr subscribeToNotifications(const QString &deviceId, const QString &serviceUuid,
                                                   const QString &characteristicUuid) = 0;
    virtual QCoro::Task<> unsubscribeFromNotifications(QString deviceId, QString serviceUuid,
                                                       QString characteristicUuid) = 0;
    virtual void cancelSubscriptionWhenDisconnected(const QString &deviceId,
                                                    ByteStreamSubscriptionPtr subscription) = 0;

    // Why Bluetooth is gone for the rest of the run; empty while it is not.
    virtual QString lostReason() const { return {}; }

signals:
    // The device's connection is gone, whoever ended it.
    void deviceDisconnected(const QString &deviceId);
    // Bluetooth is gone for the rest of the run, for the reason given.
    void bluetoothLost(const QString &reason);
};

} // namespace kelvora
