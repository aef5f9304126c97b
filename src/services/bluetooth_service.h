#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QString>

#include "core/config/build_variant.h"
#include "core/enums/bluetooth_characteristic_type.h"
#include "core/utils/byte_stream.h"
#include "repositories/bluetooth_repository/board_probe.h"
#include "services/bluetooth/bluetooth_exchange.h"
#include "services/bluetooth/device_links.h"

namespace kelvora {

class BluetoothStrategy;
class ScanResultStream;
// What the retry wrapper, the breadcrumbs and the log call a request.
struct BluetoothRequestWording;

// Every Bluetooth LE exchange with a board goes through here. A single
// operation connects, discovers, performs and disconnects; a longer exchange
// is a BluetoothExchange from openExchange, which keeps one connection and
// always closes it. Each device takes one exchange or single operation at a
// time: the others wait for their turn.
class BluetoothService final : public QObject, public std::enable_shared_from_this<BluetoothService> {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BluetoothService)
public:
    static constexpr std::chrono::milliseconds scanDuration{30000};

    // Creates the build's strategy and waits until it follows the adapter;
    // the scan's probe finds a board's model through findModel.
    static QCoro::Task<std::shared_ptr<BluetoothService>> initialize(BoardModelLookup findModel,
                                                                     BuildVariant variant = BuildVariant::current);

    // The variant picks the retry rules (see BluetoothUtils::executeWithRetry).
    explicit BluetoothService(std::shared_ptr<BluetoothStrategy> strategy,
                              BuildVariant variant = BuildVariant::current);
    ~BluetoothService() override;

    bool isBluetoothAvailable() const;
    // Why Bluetooth is gone for the rest of the run; empty while it is not.
    QString lostReason() const;
    ScanResultStream *scanResultStream() const;

    QCoro::Task<> startScan();
    QCoro::Task<> stopScan();
    // Each a request of its own in the device's turn. A connection opened
    // here is the caller's to close: prefer openExchange, which always does.
    QCoro::Task<> connect(QString deviceId);
    QCoro::Task<> discoverServices(QString deviceId);
    QCoro::Task<> disconnect(QString deviceId);

    // Without alreadyConnected, the operation connects and discovers first and
    // disconnects after, also when it fails, all in one turn of the device.
    // With alreadyConnected, only the request itself, on the caller's connection.
    QCoro::Task<QByteArray> readCharacteristic(QString deviceId, BluetoothCharacteristicType type,
                                               bool alreadyConnected = false);
    QCoro::Task<> writeCharacteristic(QString deviceId, BluetoothCharacteristicType type, QByteArray bytes,
                                      bool alreadyConnected = false);
    // Without alreadyConnected, connects and leaves the connection open, also
    // on failure; the next single operation on the device closes it. Listening
    // that must not be cut (radio learning) belongs in an exchange.
    QCoro::Task<ByteStreamPtr> subscribeToNotifications(QString deviceId, BluetoothCharacteristicType type,
                                                        bool alreadyConnected = false);
    // Without alreadyConnected, disconnects after, also when it fails.
    QCoro::Task<> unsubscribeFromNotifications(QString deviceId, BluetoothCharacteristicType type,
                                               bool alreadyConnected = false);
    // The subscription is cancelled when that device disconnects. The
    // earlier build does not offer it and fails.
    QCoro::Task<> cancelSubscriptionWhenDisconnected(QString deviceId, ByteStreamSubscriptionPtr subscription);

    // Waits for the device's turn and holds it until the exchange closes or is
    // dropped (see BluetoothExchange). Connects and discovers the services,
    // and the exchange disconnects at its end; with alreadyConnected it uses
    // the connection the caller opened and leaves it open.
    QCoro::Task<BluetoothExchange> openExchange(QString deviceId, bool alreadyConnected = false);

signals:
    // Bluetooth is gone for the rest of the run, for the reason given.
    void bluetoothLost(const QString &reason);

private:
    friend class BluetoothExchange;
    friend struct ExchangeRequests;

    // Throws the failure for an operation the characteristic does not support.
    static void checkProperty(BluetoothCharacteristicType type, BluetoothCharacteristicProperty needed,
                              const QString &operation);

    // A request for a caller that holds the device's turn: one attempt of it
    // (run again on a retry) and what it acts on, named in the log.
    template <class T = void> struct TurnRequest {
        const BluetoothRequestWording &wording;
        QString deviceId;
        std::optional<BluetoothCharacteristicType> characteristic;
        std::function<QCoro::Task<T>()> attempt;
        // Unless retried, tried once: a write whose answer is an acknowledgement.
        bool retried = true;
    };
    // Runs the request through the retry wrapper, logged; its failure is
    // logged and passed on.
    template <class T> QCoro::Task<T> inTurn(TurnRequest<T> request);

    // The requests. connectFirst connects and discovers inside each attempt.
    TurnRequest<> connecting(QString deviceId);
    TurnRequest<> discovering(QString deviceId);
    TurnRequest<> disconnecting(QString deviceId);
    TurnRequest<QByteArray> reading(QString deviceId, BluetoothCharacteristicType type, bool connectFirst);
    TurnRequest<> writing(QString deviceId, BluetoothCharacteristicType type, QByteArray bytes, bool connectFirst,
                          bool retried = true);
    TurnRequest<ByteStreamPtr> subscribing(QString deviceId, BluetoothCharacteristicType type, bool connectFirst);
    TurnRequest<> unsubscribing(QString deviceId, BluetoothCharacteristicType type, bool retried = true);
    // One attempt of each, for the retry wrapper.
    QCoro::Task<QByteArray> readOnce(QString deviceId, BluetoothCharacteristicType type, bool connectFirst);
    QCoro::Task<> writeOnce(QString deviceId, BluetoothCharacteristicType type, QByteArray bytes, bool connectFirst);
    QCoro::Task<ByteStreamPtr> subscribeOnce(QString deviceId, BluetoothCharacteristicType type, bool connectFirst);
    QCoro::Task<> openConnection(QString deviceId);

    std::shared_ptr<BluetoothStrategy> m_strategy;
    BuildVariant m_variant;
    DeviceLinks m_links;
};

} // namespace kelvora
