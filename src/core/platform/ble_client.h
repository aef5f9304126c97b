#pragma once

#include <chrono>
#include <memory>
#include <stdexcept>

#include <QBluetoothUuid>
#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

namespace kelvora {

// A failure of the radio link itself: a time-out, a lost connection, an
// unknown device. Its text says which, so callers may try again.
class BleException : public std::runtime_error {
public:
    explicit BleException(const QString &text) : std::runtime_error(text.toStdString()) {}
};

// The client's own refusal: a request it cannot carry out, or one the
// peripheral rejected. Trying again does not help.
class BleClientException : public std::runtime_error {
public:
    explicit BleClientException(const QString &text) : std::runtime_error(text.toStdString()) {}
};

struct BleScanResult {
    QString remoteId;
    QString advertisedName;
    QString platformName;

    bool operator==(const BleScanResult &) const = default;
};

struct BleServiceInfo {
    QBluetoothUuid uuid;
    QList<QBluetoothUuid> characteristics;
};

// The Bluetooth LE central client: adapter state, scan, connection, GATT
// read, write with response and notifications. Devices are named by the
// remote id the scan reports.
class BleClient : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~BleClient() override = default;

    // Starts following the adapter; its state is known when this completes.
    virtual QCoro::Task<> initialize() = 0;
    virtual bool isAdapterOn() const = 0;
    virtual bool isScanning() const = 0;

    // Reports cumulative result lists and stops by itself after the duration.
    virtual QCoro::Task<> startScan(std::chrono::milliseconds duration) = 0;
    virtual QCoro::Task<> stopScan() = 0;

    // Fails with a BleException whose text contains "timeout" when the
    // device does not answer in time. Connecting a connected device does nothing.
    virtual QCoro::Task<> connectDevice(QString deviceId, std::chrono::milliseconds timeout) = 0;
    virtual QCoro::Task<> disconnectDevice(QString deviceId) = 0;
    virtual QCoro::Task<QList<BleServiceInfo>> discoverServices(QString deviceId) = 0;
    // The services discovered on the current connection, in their order.
    virtual QList<BleServiceInfo> discoveredServices(const QString &deviceId) const = 0;

    virtual QCoro::Task<QByteArray> read(QString deviceId, QBluetoothUuid service, QBluetoothUuid characteristic) = 0;
    virtual QCoro::Task<> write(QString deviceId, QBluetoothUuid service, QBluetoothUuid characteristic,
                                QByteArray value) = 0;
    virtual QCoro::Task<> setNotifyValue(QString deviceId, QBluetoothUuid service, QBluetoothUuid characteristic,
                                         bool enabled) = 0;

signals:
    void adapterStateChanged(bool on);
    void scanningChanged(bool scanning);
    void scanResultsChanged(const QList<kelvora::BleScanResult> &results);
    void scanFailed(const QString &message);
    void valueReceived(const QString &deviceId, const QBluetoothUuid &service, const QBluetoothUuid &characteristic,
                       const QByteArray &value);
    void deviceDisconnected(const QString &deviceId);
};

// The process's client: the one installed and still alive, else a new Qt
// Bluetooth client. The caller keeps it alive.
std::shared_ptr<BleClient> platformBleClient();
void setPlatformBleClient(std::shared_ptr<BleClient> client);

} // namespace kelvora
