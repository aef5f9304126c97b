#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include <QBluetoothUuid>
#include <QPointer>

#include "core/platform/ble_server_client.h"
#include "models/bluetooth/custom_bluetooth_device.h"
#include "repositories/bluetooth_repository/bluetooth_strategy.h"
#include "repositories/bluetooth_repository/board_probe.h"

class QTimer;

namespace kelvora {

class ScanResultStream;

// The earlier build's strategy, over the BLE server process. It keeps its own
// scanning state and ends a scan itself. Every advertisement of the boards'
// module name is probed, repeats included: connect, status bytes, and when a
// board is attached its information and model; a device that cannot be
// probed is disconnected and left out. The server finds characteristics by
// their UUIDs itself.
class WindowsBluetoothStrategy final : public BluetoothStrategy {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WindowsBluetoothStrategy)
public:
    static constexpr std::chrono::milliseconds defaultScanDuration{30000};
    static inline const QStringList acceptedNames{QStringLiteral("Lumivane")};
    static inline const QString unknownDeviceName = QStringLiteral("Unknown Device");

    explicit WindowsBluetoothStrategy(std::shared_ptr<BleServerClient> client, BoardModelLookup findModel = {},
                                      std::chrono::milliseconds scanDuration = defaultScanDuration,
                                      QObject *parent = nullptr);
    ~WindowsBluetoothStrategy() override;

    QCoro::Task<> initialize() override;
    bool isAvailable() const override { return m_adapterOn; }
    // Set once the server process has ended for good.
    QString lostReason() const override { return m_client->lostReason(); }
    ScanResultStream *scanStream() override { return m_scanResults; }
    bool isScanning() const { return m_scanning; }

    // The duration is the strategy's own; the argument is not used.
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
    // Not offered by this build: its callers end their subscriptions themselves.
    void cancelSubscriptionWhenDisconnected(const QString &deviceId, ByteStreamSubscriptionPtr subscription) override;

signals:
    void scanningChanged(bool scanning);

private:
    struct Listener {
        QString deviceId;
        QBluetoothUuid service;
        QBluetoothUuid characteristic;
        std::weak_ptr<ByteStream> stream;
    };

    void requireAdapter() const;
    void setScanning(bool scanning);
    void endScanSubscription();
    void onScanResult(const QString &address, const QString &localName);
    void onValue(const QString &address, const QString &serviceId, const QString &characteristicId,
                 const QByteArray &value);
    static QCoro::Task<> probe(QPointer<WindowsBluetoothStrategy> self, std::shared_ptr<BleServerClient> client,
                               BoardModelLookup findModel, QString address, QString localName);
    static QCoro::Task<CustomBluetoothDevice> readBoard(std::shared_ptr<BleServerClient> client,
                                                        BoardModelLookup findModel, QString address, QString localName);

    std::shared_ptr<BleServerClient> m_client;
    BoardModelLookup m_findModel;
    std::chrono::milliseconds m_scanDuration;
    ScanResultStream *m_scanResults;
    bool m_scanning = false;
    bool m_adapterOn = false;
    QTimer *m_stopTimer;
    QMetaObject::Connection m_scanSubscription;
    QMetaObject::Connection m_scanErrors;
    std::vector<Listener> m_listeners;
};

} // namespace kelvora
