/*
 * Declares the Qt Bluetooth LE client. Per-device state lives in Device records held in a map
 * keyed by device id, and Target bundles the service, characteristic and controller that one GATT
 * request uses. The private helpers look these up, create them or remove them.
 */
#pragma once

#include <map>
#include <memory>

#include <QBluetoothDeviceInfo>
#include <QLowEnergyCharacteristic>

#include "core/platform/ble_client.h"

class QBluetoothDeviceDiscoveryAgent;
class QBluetoothLocalDevice;
class QDBusServiceWatcher;
class QLowEnergyController;
class QLowEnergyService;

namespace kelvora {

// The Bluetooth LE client over Qt Bluetooth. Without an adapter it reports
// the adapter off at once and refuses every request that needs it.
class QtBleClient final : public BleClient {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QtBleClient)
public:
    explicit QtBleClient(QObject *parent = nullptr);
    ~QtBleClient() override;

    QCoro::Task<> initialize() override;
    bool isAdapterOn() const override { return m_adapterOn; }
    bool isScanning() const override { return m_scanning; }

    QCoro::Task<> startScan(std::chrono::milliseconds duration) override;
    QCoro::Task<> stopScan() override;

    QCoro::Task<> connectDevice(QString deviceId, std::chrono::milliseconds timeout) override;
    QCoro::Task<> disconnectDevice(QString deviceId) override;
    QCoro::Task<QList<BleServiceInfo>> discoverServices(QString deviceId) override;
    QList<BleServiceInfo> discoveredServices(const QString &deviceId) const override;

    QCoro::Task<QByteArray> read(QString deviceId, QBluetoothUuid service, QBluetoothUuid characteristic) override;
    QCoro::Task<> write(QString deviceId, QBluetoothUuid service, QBluetoothUuid characteristic,
                        QByteArray value) override;
    QCoro::Task<> setNotifyValue(QString deviceId, QBluetoothUuid service, QBluetoothUuid characteristic,
                                 bool enabled) override;

private:
    struct Device;

    void followAdapter();
    void setAdapterOn(bool on);
    void setScanning(bool scanning);
    void onDeviceFound(const QBluetoothDeviceInfo &info);
    Device &deviceFor(const QString &deviceId);
    Device &connectedDevice(const QString &deviceId);
    // What targetFor finds for one request; the service and controller are owned by the device's
    // record in m_devices.
    struct Target {
        QLowEnergyService *service;
        QLowEnergyCharacteristic characteristic;
        QLowEnergyController *controller;
    };
    Target targetFor(const QString &deviceId, const QBluetoothUuid &service, const QBluetoothUuid &characteristic);
    void forget(const QString &deviceId);

    std::unique_ptr<QBluetoothLocalDevice> m_local;
    // Parented to the client, so Qt deletes it together with the client; it stays null until
    // initialize finds a connected system bus.
    QDBusServiceWatcher *m_stackWatcher = nullptr;
    std::unique_ptr<QBluetoothDeviceDiscoveryAgent> m_agent;
    // Results of the current scan in discovery order, cleared by each startScan; deviceFor looks
    // ids up here.
    QList<QBluetoothDeviceInfo> m_found;
    // Each device is held by pointer, so forget can move it out of the map before tearing it down.
    std::map<QString, std::unique_ptr<Device>> m_devices;
    // Read by the getters; set by initialize and setAdapterOn, and by setScanning for the scan
    // flag.
    bool m_adapterOn = false;
    bool m_scanning = false;
};

} // namespace kelvora
