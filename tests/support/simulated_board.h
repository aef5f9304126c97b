#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include <QByteArray>
#include <QList>
#include <QStringList>

#include "core/enums/bluetooth_characteristic_type.h"
#include "core/platform/ble_client.h"
#include "core/utils/async_mutex.h"

namespace kelvora::test {

// What the board's journal records.
enum class SimOp { scanStart, scanStop, connect, discover, read, write, notifyOn, notifyOff, disconnect, linkLost };

// A failure the board makes the next request of a kind fail with.
struct SimFault {
    enum class Kind { link, client } kind;
    QString text;

    // A failure of the link (time-out, lost connection): a BleException.
    static SimFault link(QString text) { return {Kind::link, std::move(text)}; }
    // A refusal (rejected request): a BleClientException.
    static SimFault client(QString text) { return {Kind::client, std::move(text)}; }
};

// How the board acknowledges a write on a notifying characteristic.
enum class AckMode {
    normal,    // with the write's response
    early,     // as soon as the write arrives, before its response
    late,      // the ack delay after the response
    lost,      // never
    duplicate, // twice, with the response
};

// A board's radio module on the end of a simulated radio link, seen through
// the same client interface as a real one. Every request takes the round
// trip and the board serves them one at a time, in order. The protocol of a
// characteristic is its read and write handlers; by default a read returns
// the stored value, a write stores it and, on a characteristic that
// notifies, is acknowledged with the single byte 0.
class SimulatedBoard final : public BleClient {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SimulatedBoard)
public:
    using ReadHandler = std::function<QByteArray()>;
    // The notifications the board sends in answer, on the same characteristic.
    using WriteHandler = std::function<QList<QByteArray>(const QByteArray &value)>;

    struct Entry {
        SimOp op;
        QString characteristic; // its name, when the request names one
        QByteArray value;

        // "connect", "read cbParameters", "write eeWrite 8" (the byte count).
        QString text() const;
    };

    static inline const QString defaultDeviceId = QStringLiteral("D4:3C:5E:00:00:01");

    explicit SimulatedBoard(QString deviceId = defaultDeviceId, QObject *parent = nullptr);
    ~SimulatedBoard() override;

    // Identity and adapter
    QString deviceId() const { return m_deviceId; }
    void setAdvertisedName(QString name) { m_advertisedName = std::move(name); }
    void setPlatformName(QString name) { m_platformName = std::move(name); }
    void setAdapterOn(bool on);

    // Protocol
    void setValue(BluetoothCharacteristicType type, QByteArray value) { m_values[type] = std::move(value); }
    QByteArray value(BluetoothCharacteristicType type) const
    {
        const auto it = m_values.find(type);
        return it == m_values.end() ? QByteArray() : it->second;
    }
    void onRead(BluetoothCharacteristicType type, ReadHandler handler) { m_readHandlers[type] = std::move(handler); }
    void onWrite(BluetoothCharacteristicType type, WriteHandler handler) { m_writeHandlers[type] = std::move(handler); }
    // Sends a notification now, if the characteristic's notifications are on.
    void notify(BluetoothCharacteristicType type, const QByteArray &value);

    // Timing and faults
    void setRoundTrip(std::chrono::milliseconds roundTrip) { m_roundTrip = roundTrip; }
    void setConnectDelay(std::chrono::milliseconds delay) { m_connectDelay = delay; }
    void setAckDelay(std::chrono::milliseconds delay) { m_ackDelay = delay; }
    void failNext(SimOp op, SimFault fault, int times = 1);
    // The failures not yet made are not made.
    void clearFaults() { m_faults.clear(); }
    void queueAckModes(AckMode mode, int count = 1);
    // The link goes down when the nth write from now arrives; that write fails.
    void dropLinkAtWrite(int nth) { m_dropAtWrite = nth; }
    void dropLink();

    // Journal and state
    const QList<Entry> &journal() const { return m_journal; }
    QStringList journalText() const;
    void clearJournal() { m_journal.clear(); }
    bool isConnected() const { return m_connected; }
    bool isNotifying(BluetoothCharacteristicType type) const { return m_notifying.contains(type); }
    int writeCount() const { return m_writeCount; }
    // The time requests spent on the radio, as the platform's timers kept it.
    std::chrono::nanoseconds radioTime() const { return m_radioTime; }
    // A request is being served or waits for its turn.
    bool isBusy() const { return m_turn.isLocked(); }

    // BleClient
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
    QCoro::Task<> travel(std::chrono::milliseconds duration);
    void record(SimOp op, std::optional<BluetoothCharacteristicType> type = std::nullopt, QByteArray value = {});
    void requireDevice(const QString &deviceId) const;
    void requireConnected() const;
    void throwIfFaulty(SimOp op);
    BluetoothCharacteristicType characteristicFor(const QBluetoothUuid &service,
                                                  const QBluetoothUuid &characteristic) const;
    QList<QByteArray> answerWrite(BluetoothCharacteristicType type, const QByteArray &value);
    void sendNotifications(BluetoothCharacteristicType type, const QList<QByteArray> &values);
    void setScanning(bool scanning);
    void loseLink();

    QString m_deviceId;
    QString m_advertisedName = QStringLiteral("Lumivane");
    QString m_platformName = QStringLiteral("Lumivane");
    bool m_adapterOn = true;
    bool m_scanning = false;
    bool m_connected = false;
    bool m_discovered = false;
    std::chrono::milliseconds m_roundTrip{0};
    std::chrono::milliseconds m_connectDelay{0};
    std::chrono::milliseconds m_ackDelay{50};
    int m_dropAtWrite = 0;
    int m_writeCount = 0;
    std::chrono::nanoseconds m_radioTime{0};
    AsyncMutex m_turn;
    std::map<BluetoothCharacteristicType, QByteArray> m_values;
    std::map<BluetoothCharacteristicType, ReadHandler> m_readHandlers;
    std::map<BluetoothCharacteristicType, WriteHandler> m_writeHandlers;
    std::set<BluetoothCharacteristicType> m_notifying;
    std::map<SimOp, std::deque<SimFault>> m_faults;
    std::deque<AckMode> m_ackModes;
    QList<Entry> m_journal;
};

} // namespace kelvora::test
