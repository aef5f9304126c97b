#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QBluetoothUuid>
#include <QPointer>
#include <QSet>

#include "core/platform/ble_client.h"
#include "models/bluetooth/custom_bluetooth_device.h"
#include "repositories/bluetooth_repository/board_probe.h"

#include "repositories/bluetooth_repository/bluetooth_strategy.h"

namespace kelvora {

class ScanResultStream;

// The current build's strategy, straight over the platform's Bluetooth LE
// client. During a scan it probes every device that advertises the boards'
// module name, once per scan: it connects, reads the status bytes and, when
// a board is attached, its information and model, disconnects, and puts one
// CustomBluetoothDevice per board on the scan stream. Devices that cannot be
// probed, and boards whose model is not known locally, are left out.
class PlatformBluetoothStrategy final : public BluetoothStrategy {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlatformBluetoothStrategy)
public:
    static constexpr std::chrono::milliseconds connectTimeout{5000};
    static inline const QString moduleName = QStringLiteral("Lumivane");
    static inline const QString unknownDeviceName = QStringLiteral("Unknown Device");

    using ModelLookup = BoardModelLookup;

    // probeConnectLimit: how long a scan's probe waits for a device to connect before it gives
    // the device up.
    explicit PlatformBluetoothStrategy(std::shared_ptr<BleClient> client, ModelLookup findModel = {},
                                       std::chrono::milliseconds probeConnectLimit = connectTimeout,
                                       QObject *parent = nullptr);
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
    void onScanResults(const QList<BleScanResult> &results);
    void onScanningChanged(bool scanning);
    // Ends the scan's subscription; with abandonProbes the probes under way
    // stop at their next step (and disconnect).
    void endScanSubscription(bool abandonProbes);
    bool isProbeCurrent(quint64 generation) const { return generation == m_scanGeneration; }
    static QCoro::Task<> probe(QPointer<PlatformBluetoothStrategy> self, std::shared_ptr<BleClient> client,
                               ModelLookup findModel, std::chrono::milliseconds connectLimit, BleScanResult result,
                               quint64 generation);
    static QCoro::Task<CustomBluetoothDevice> readBoard(QPointer<PlatformBluetoothStrategy> self,
                                                        std::shared_ptr<BleClient> client, ModelLookup findModel,
                                                        std::chrono::milliseconds connectLimit, BleScanResult result,
                                                        quint64 generation);
    Characteristic lookUp(const QString &deviceId, const QString &serviceUuid, const QString &characteristicUuid) const;
    void onValue(const QString &deviceId, const QBluetoothUuid &service, const QBluetoothUuid &characteristic,
                 const QByteArray &value);
    void onDisconnected(const QString &deviceId);

    std::shared_ptr<BleClient> m_client;
    ModelLookup m_findModel;
    std::chrono::milliseconds m_probeConnectLimit;
    ScanResultStream *m_scanResults;
    QMetaObject::Connection m_scanSubscription;
    // Remote ids probed in the current scan.
    QSet<QString> m_probed;
    // Changes when a scan starts or is stopped: a probe of an older one stops.
    quint64 m_scanGeneration = 0;
    std::optional<bool> m_adapterOn;
    bool m_scanning = false;
    std::vector<Listener> m_listeners;
    std::vector<std::pair<QString, std::weak_ptr<ByteStreamSubscription>>> m_cancelOnDisconnect;
};

} // namespace kelvora
