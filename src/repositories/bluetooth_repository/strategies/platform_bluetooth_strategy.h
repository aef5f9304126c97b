#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QBluetoothUuid>

#include "repositories/bluetooth_repository/bluetooth_strategy.h"

namespace kelvora {

class BleClient;
class ScanResultStream;

// The current build's strategy, straight over the platform's Bluetooth LE client.
class PlatformBluetoothStrategy final : public BluetoothStrategy {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlatformBluetoothStrategy)
public:
    static constexpr std::chrono::milliseconds connectTimeout{5000};

    explicit PlatformBluetoothStrategy(std::shared_ptr<BleClient> client, QObject *parent = nullptr);
    ~PlatformBluetoothStrategy() override;

    QCoro::Task<> initialize() override;
    bool isAvailable() const override { return m_adapterOn.value_or(false); }
    ScanResultStream *scanStream() override { return m_scanResults; }
    bool isScanning() const { return m_scanning; }

    QCoro::Task<> startScan(std::chrono::milliseconds duration) override;
    QCoro::Task<> stopScan() override;
    QCoro::Task<> connect(QString deviceId) override;
    QCoro::Task<> disconnect(QString deviceId) override;
    QCoro::Task<> discoverServices(QString deviceId) override;
    QCoro::Task<QByteArray> read(QString deviceId, QString serviceUuid, QString characteristicUuid) override;
    QCoro::Task<> write(QString deviceId, QString serviceUuid, QString characteristicUuid, QByteArray bytes) override;
    ByteStreamPtr subscribeToNotifications(const QString &deviceId, const QString &serviceUuid,
                                           const QString &characteristicUuid) override;
    QCoro::Task<> unsubscribeFromNotifications(QString deviceId, QString serviceUuid,
                                               QString characteristicUuid) override;
    void cancelSubscriptionWhenDisconnected(const QString &deviceId, ByteStreamSubscriptionPtr subscription) override;

private:
    struct Listener {
        QString deviceId;
        QBluetoothUuid service;
        QBluetoothUuid characteristic;
        std::weak_ptr<ByteStream> stream;
    };
    struct Characteristic {
        QBluetoothUuid service;
        QBluetoothUuid characteristic;
    };

    void requireAdapter() const;
    Characteristic lookUp(const QString &deviceId, const QString &serviceUuid, const QString &characteristicUuid) const;
    void onValue(const QString &deviceId, const QBluetoothUuid &service, const QBluetoothUuid &characteristic,
                 const QByteArray &value);
    void onDisconnected(const QString &deviceId);

    std::shared_ptr<BleClient> m_client;
    ScanResultStream *m_scanResults;
    std::optional<bool> m_adapterOn;
    bool m_scanning = false;
    std::vector<Listener> m_listeners;
    std::vector<std::pair<QString, std::weak_ptr<ByteStreamSubscription>>> m_cancelOnDisconnect;
};

} // namespace kelvora
