/*
 * Implements Bluetooth access over a shared BleClient. It forwards the client's adapter, scan,
 * notification and disconnect signals into this object and turns scan reports into probed boards.
 * Each new device that advertises moduleName is connected and has its services discovered and its
 * status bytes read. When a board is attached, its information block is also decoded against a
 * looked-up model, and the device is then published on the scan stream. A scan generation counter
 * ties each detached probe to the scan that started it, so stopping or restarting a scan drops
 * older results. Notification listeners and disconnect cancellations are held weakly per device
 * and cleared when that device drops.
 */
#include "repositories/bluetooth_repository/strategies/platform_bluetooth_strategy.h"

#include <algorithm>

#include "core/enums/bluetooth_characteristic_type.h"
#include "core/exceptions/failures/bluetooth_failures.h"
#include "core/utils/async.h"
#include "core/utils/bluetooth/ble_timing.h"
#include "core/utils/bluetooth/data_chunking.h"
#include "repositories/bluetooth_repository/board_probe.h"
#include "repositories/bluetooth_repository/scan_result_stream.h"

namespace kelvora {

namespace {
// The probe reads the status bytes and the board-information block by the
// UUIDs of these two.
std::pair<QBluetoothUuid, QBluetoothUuid> probeTarget(BluetoothCharacteristicType type)
{
    // Looks up the characteristic's table entry and turns its service and characteristic texts
    // into QBluetoothUuid values for the client calls.
    const BluetoothCharacteristic &characteristic = bluetoothCharacteristic(type);
    return {QBluetoothUuid(bluetoothServiceUuid(characteristic.service)), QBluetoothUuid(characteristic.uuid)};
}

// A probe whose scan was stopped: it gives the device back and reports nothing.
class ProbeAbandoned : public std::exception {};
} // namespace

// The client is held through a shared pointer, so detached probes can keep it alive past this
// object. The scan stream is a Qt child and is deleted with this object.
PlatformBluetoothStrategy::PlatformBluetoothStrategy(std::shared_ptr<BleClient> client, ModelLookup findModel,
                                                     std::chrono::milliseconds probeConnectLimit, QObject *parent)
    : BluetoothStrategy(parent), m_client(std::move(client)), m_findModel(std::move(findModel)),
      m_probeConnectLimit(probeConnectLimit), m_scanResults(new ScanResultStream(this))
{
    // Connected here rather than in initialize, so notification delivery and disconnect cleanup
    // already work before initialize runs.
    QObject::connect(m_client.get(), &BleClient::valueReceived, this, &PlatformBluetoothStrategy::onValue);
    QObject::connect(m_client.get(), &BleClient::deviceDisconnected, this, &PlatformBluetoothStrategy::onDisconnected);
}

PlatformBluetoothStrategy::~PlatformBluetoothStrategy()
{
    // Running probes can keep the client alive past this object, so every connection from the
    // client to this object is cut as destruction begins.
    QObject::disconnect(m_client.get(), nullptr, this, nullptr);
}

QCoro::Task<> PlatformBluetoothStrategy::initialize()
{
    // Connected before the client initializes, so the first adapter and scanning reports it emits
    // are caught.
    QObject::connect(m_client.get(), &BleClient::adapterStateChanged, this, [this](bool on) { m_adapterOn = on; });
    QObject::connect(m_client.get(), &BleClient::scanningChanged, this, &PlatformBluetoothStrategy::onScanningChanged);
    QObject::connect(m_client.get(), &BleClient::scanFailed, m_scanResults, &ScanResultStream::addError);
    co_await m_client->initialize();
}

void PlatformBluetoothStrategy::requireAdapter() const
{
    if (!isAvailable())
        throw BluetoothNotAvailableFailure(QStringLiteral("Bluetooth is not available"));
}

QCoro::Task<> PlatformBluetoothStrategy::startScan(std::chrono::milliseconds duration)
{
    requireAdapter();
    // Drops any earlier subscription and raises the generation, so probes from a previous scan no
    // longer publish. The probed set is cleared so that boards already seen are probed again.
    endScanSubscription(true);
    m_probed.clear();
    // The connection handle is kept so that stopScan, the end of the scan or a failed start can
    // cut it.
    m_scanSubscription = QObject::connect(m_client.get(), &BleClient::scanResultsChanged, this,
                                          &PlatformBluetoothStrategy::onScanResults);
    try {
        co_await m_client->startScan(duration);
    } catch (...) {
        // A failed start leaves no subscription behind and abandons its probes before the error
        // reaches the caller.
        endScanSubscription(true);
        throw;
    }
}

QCoro::Task<> PlatformBluetoothStrategy::stopScan()
{
    // The platform may scan before its first scanning report comes.
    const bool scanning = m_scanning || m_client->isScanning() || bool(m_scanSubscription);
    // Running probes are abandoned even when no scan seems to run. The client is asked to stop
    // only when a scan is or may be under way.
    endScanSubscription(true);
    if (scanning)
        co_await m_client->stopScan();
}

// Caches the reported state. When both the report and the client say scanning has stopped, the
// subscription ends but the generation stays, so probes already started can still publish.
void PlatformBluetoothStrategy::onScanningChanged(bool scanning)
{
    m_scanning = scanning;
    // The subscription ends with the scan; probes under way finish.
    if (!scanning && !m_client->isScanning())
        endScanSubscription(false);
}

// Cuts the scan-results connection if there is one. With abandonProbes set, it also raises the
// generation: probes started at generation 3 stop counting once it becomes 4, because each probe
// carries its starting value to isProbeCurrent.
void PlatformBluetoothStrategy::endScanSubscription(bool abandonProbes)
{
    if (m_scanSubscription)
        QObject::disconnect(m_scanSubscription);
    m_scanSubscription = {};
    if (abandonProbes)
        ++m_scanGeneration;
}

// Skips devices that do not advertise moduleName or were already probed during this scan.
void PlatformBluetoothStrategy::onScanResults(const QList<BleScanResult> &results)
{
    for (const BleScanResult &result : results) {
        if (result.advertisedName != moduleName || m_probed.contains(result.remoteId))
            continue;
        // Marked before any wait, so a later report of the same device
        // arriving while this probe runs skips it.
        m_probed.insert(result.remoteId);
        // The probe gets a guarded pointer to this object and its own copies of the client and the
        // look-up, because it may outlive this object.
        runDetached(probe(this, m_client, m_findModel, m_probeConnectLimit, result, m_scanGeneration));
    }
}

// Runs one probe to its end without throwing. A read failure or an abandoned probe just leaves the
// board unlisted. The device is disconnected afterwards in every case, and the board is published
// only if this object still exists and the generation is unchanged.
QCoro::Task<> PlatformBluetoothStrategy::probe(QPointer<PlatformBluetoothStrategy> self,
                                               std::shared_ptr<BleClient> client, ModelLookup findModel,
                                               std::chrono::milliseconds connectLimit, BleScanResult result,
                                               quint64 generation)
{
    std::optional<CustomBluetoothDevice> device;
    QCoro::Task<CustomBluetoothDevice> reading = readBoard(self, client, findModel, connectLimit, result, generation);
    try {
        device = co_await std::move(reading);
    } catch (...) {
        // A board that cannot be probed is not listed.
    }
    // After any connect attempt, also a failed one: a probe never leaves the
    // board held.
    QCoro::Task<> disconnecting = client->disconnectDevice(result.remoteId);
    try {
        co_await std::move(disconnecting);
    } catch (...) {
    }
    // Checked after the disconnect, because the scan may have been stopped while disconnecting.
    if (device && self && self->isProbeCurrent(generation))
        self->m_scanResults->add(*device);
}

// Reads a board step by step. After each wait it checks that this object still exists and that the
// probe's scan is current. The ProbeAbandoned thrown by that check ends the probe quietly in
// probe.
QCoro::Task<CustomBluetoothDevice> PlatformBluetoothStrategy::readBoard(QPointer<PlatformBluetoothStrategy> self,
                                                                        std::shared_ptr<BleClient> client,
                                                                        ModelLookup findModel,
                                                                        std::chrono::milliseconds connectLimit,
                                                                        BleScanResult result, quint64 generation)
{
    const QString id = result.remoteId;
    // Captures self by reference, which stays valid because self lives in this coroutine's frame
    // across the awaits.
    const auto checkCurrent = [&self, generation] {
        if (!self || !self->isProbeCurrent(generation))
            throw ProbeAbandoned();
    };
    // The connect wait is bounded by the limit given at construction, not by the connectTimeout
    // that connect uses.
    co_await client->connectDevice(id, connectLimit);
    checkCurrent();
    co_await client->discoverServices(id);
    checkCurrent();

    CustomBluetoothDevice device;
    device.id = id;
    // A device with no platform name is listed under unknownDeviceName.
    device.name = result.platformName.isEmpty() ? unknownDeviceName : result.platformName;
    const auto status = probeTarget(BluetoothCharacteristicType::eeType);
    device.eeprom = Eeprom::fromProbe(co_await client->read(id, status.first, status.second));
    checkCurrent();
    // The information block is read and decoded only when the status bytes report an attached
    // board. Otherwise the device is returned with its status alone.
    if (device.eeprom.isBoardConnected()) {
        const auto info = probeTarget(BluetoothCharacteristicType::cbDiagnostics);
        const QByteArray block = co_await client->read(id, info.first, info.second);
        checkCurrent();
        // Throws when the board id has no known model, so that device is not listed.
        co_await identifyBoard(device, block, findModel);
        checkCurrent();
    }
    co_return device;
}

QCoro::Task<> PlatformBluetoothStrategy::connect(QString deviceId)
{
    requireAdapter();
    // A user connection waits for the configured connectTimeout, unlike a probe.
    co_await m_client->connectDevice(deviceId, BleTiming::timeout(connectTimeout));
}

// Disconnect and service discovery skip the adapter check and go straight to the client.
QCoro::Task<> PlatformBluetoothStrategy::disconnect(QString deviceId)
{
    co_await m_client->disconnectDevice(deviceId);
}

QCoro::Task<> PlatformBluetoothStrategy::discoverServices(QString deviceId)
{
    co_await m_client->discoverServices(deviceId);
}

// Finds the device's discovered service that holds the characteristic and returns both UUIDs; the
// texts are compared as UUIDs, not as strings. Throws BluetoothOperationFailure when no discovered
// service holds the characteristic.
PlatformBluetoothStrategy::Characteristic PlatformBluetoothStrategy::lookUp(const QString &deviceId,
                                                                            const QString &serviceUuid,
                                                                            const QString &characteristicUuid) const
{
    // Full 128-bit comparison, so the case of the texts does not matter.
    const QBluetoothUuid service(serviceUuid);
    const QBluetoothUuid characteristic(characteristicUuid);
    for (const BleServiceInfo &info : m_client->discoveredServices(deviceId)) {
        if (info.uuid == service && info.characteristics.contains(characteristic))
            return {info.uuid, characteristic};
    }
    throw BluetoothOperationFailure(QStringLiteral("Characteristic not found"));
}

QCoro::Task<QByteArray> PlatformBluetoothStrategy::read(QString deviceId, QString serviceUuid,
                                                        QString characteristicUuid)
{
    requireAdapter();
    const Characteristic target = lookUp(deviceId, serviceUuid, characteristicUuid);
    co_return co_await m_client->read(deviceId, target.service, target.characteristic);
}

QCoro::Task<> PlatformBluetoothStrategy::write(QString deviceId, QString serviceUuid, QString characteristicUuid,
                                               QByteArray bytes)
{
    requireAdapter();
    const Characteristic target = lookUp(deviceId, serviceUuid, characteristicUuid);
    // The payload is split by chunked. Each piece is awaited before the next one is sent, so the
    // pieces reach the board in order.
    for (const QByteArray &piece : chunked(bytes))
        co_await m_client->write(deviceId, target.service, target.characteristic, piece);
}

ByteStreamPtr PlatformBluetoothStrategy::subscribeToNotifications(const QString &deviceId, const QString &serviceUuid,
                                                                  const QString &characteristicUuid)
{
    // A failed look-up throws before any listener is registered.
    const Characteristic target = lookUp(deviceId, serviceUuid, characteristicUuid);
    auto stream = std::make_shared<ByteStream>();
    // Listeners whose stream is gone are pruned on each new subscription. Streams are held weakly,
    // so dropping a stream ends delivery to it.
    std::erase_if(m_listeners, [](const Listener &listener) { return listener.stream.expired(); });
    m_listeners.push_back({deviceId, target.service, target.characteristic, stream});
    // The stream is handed out at once; the board starts notifying when the
    // request reaches it, ahead of any later request on the same device.
    runDetached(m_client->setNotifyValue(deviceId, target.service, target.characteristic, true));
    return stream;
}

// Turns notifications off on the board. Listeners for the characteristic stay in the list until
// their streams expire or the device disconnects.
QCoro::Task<> PlatformBluetoothStrategy::unsubscribeFromNotifications(QString deviceId, QString serviceUuid,
                                                                      QString characteristicUuid)
{
    const Characteristic target = lookUp(deviceId, serviceUuid, characteristicUuid);
    co_await m_client->setNotifyValue(deviceId, target.service, target.characteristic, false);
}

void PlatformBluetoothStrategy::cancelSubscriptionWhenDisconnected(const QString &deviceId,
                                                                   ByteStreamSubscriptionPtr subscription)
{
    // Expired entries are pruned on each registration. The entry is weak, so registering keeps no
    // subscription alive.
    std::erase_if(m_cancelOnDisconnect, [](const auto &entry) { return entry.second.expired(); });
    m_cancelOnDisconnect.emplace_back(deviceId, subscription);
}

// Delivers the value to every live stream registered for this device, service and characteristic.
// Two subscribers to the same characteristic both receive it.
void PlatformBluetoothStrategy::onValue(const QString &deviceId, const QBluetoothUuid &service,
                                        const QBluetoothUuid &characteristic, const QByteArray &value)
{
    // Copied first: a listener may subscribe or unsubscribe from its slot.
    std::vector<ByteStreamPtr> targets;
    for (const Listener &listener : m_listeners) {
        if (listener.deviceId == deviceId && listener.service == service && listener.characteristic == characteristic) {
            if (auto stream = listener.stream.lock())
                targets.push_back(std::move(stream));
        }
    }
    for (const auto &stream : targets)
        stream->add(value);
}

// Cancels the device's registered subscriptions, then closes its notification streams, and only
// then emits deviceDisconnected.
void PlatformBluetoothStrategy::onDisconnected(const QString &deviceId)
{
    std::vector<ByteStreamSubscriptionPtr> subscriptions;
    for (const auto &[id, weak] : m_cancelOnDisconnect) {
        if (id == deviceId) {
            if (auto subscription = weak.lock())
                subscriptions.push_back(std::move(subscription));
        }
    }
    // Entries are removed before cancel runs, so a registration made from inside cancel is kept
    // for a later disconnect.
    std::erase_if(m_cancelOnDisconnect, [&deviceId](const auto &entry) { return entry.first == deviceId; });
    for (const auto &subscription : subscriptions)
        subscription->cancel();

    std::vector<ByteStreamPtr> streams;
    for (const Listener &listener : m_listeners) {
        if (listener.deviceId == deviceId) {
            if (auto stream = listener.stream.lock())
                streams.push_back(std::move(stream));
        }
    }
    // Listeners are removed before their streams close, so a listener added from a close handler
    // survives this cleanup.
    std::erase_if(m_listeners, [&deviceId](const Listener &listener) { return listener.deviceId == deviceId; });
    // No further notification can come on a dropped link.
    for (const auto &stream : streams)
        stream->close();
    emit deviceDisconnected(deviceId);
}

} // namespace kelvora
