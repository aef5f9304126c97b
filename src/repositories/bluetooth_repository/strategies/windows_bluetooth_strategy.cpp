/*
 * Adapts the BLE server client to the BluetoothStrategy interface. A scan connects the client's
 * results and failures to the scan stream, and a single-shot timer calls stopScan once the
 * strategy's own duration has passed. Each accepted advertisement starts a detached probe. The
 * probe connects, discovers services and reads the status characteristic, plus the diagnostics
 * block when a board is attached. It then disconnects whether or not the reads worked, and only
 * after that adds the device. Notification values from the client go, by device and UUID, to the
 * weakly held ByteStreams that subscribeToNotifications registers.
 */
#include "repositories/bluetooth_repository/strategies/windows_bluetooth_strategy.h"

#include <algorithm>

#include <QTimer>

#include "core/enums/bluetooth_characteristic_type.h"
#include "core/exceptions/failures/bluetooth_failures.h"
#include "core/utils/async.h"
#include "core/utils/bluetooth/data_chunking.h"
#include "repositories/bluetooth_repository/scan_result_stream.h"

namespace kelvora {

namespace {
struct Target {
    QString service;
    QString characteristic;
};

// Turns a characteristic type into its service's UUID text and the characteristic's UUID, the pair
// the server client's read takes.
Target targetOf(BluetoothCharacteristicType type)
{
    const BluetoothCharacteristic &characteristic = bluetoothCharacteristic(type);
    return {bluetoothServiceUuid(characteristic.service), characteristic.uuid};
}
} // namespace

WindowsBluetoothStrategy::WindowsBluetoothStrategy(std::shared_ptr<BleServerClient> client, BoardModelLookup findModel,
                                                   std::chrono::milliseconds scanDuration, QObject *parent)
    : BluetoothStrategy(parent), m_client(std::move(client)), m_findModel(std::move(findModel)),
      m_scanDuration(scanDuration), m_scanResults(new ScanResultStream(this)), m_stopTimer(new QTimer(this))
{
    m_stopTimer->setSingleShot(true);
    // A slot cannot wait, so stopScan runs detached; it returns at once if the scan was already
    // stopped by hand.
    QObject::connect(m_stopTimer, &QTimer::timeout, this, [this] { runDetached(stopScan()); });
    // Value routing is connected once for the strategy's lifetime, not once per subscription.
    QObject::connect(m_client.get(), &BleServerClient::characteristicValueReceived, this,
                     &WindowsBluetoothStrategy::onValue);
    QObject::connect(m_client.get(), &BleServerClient::serverLost, this, &BluetoothStrategy::bluetoothLost);
}

WindowsBluetoothStrategy::~WindowsBluetoothStrategy()
{
    // Drops every connection from the shared client to this strategy before its members are torn
    // down, since the client may outlive it.
    QObject::disconnect(m_client.get(), nullptr, this, nullptr);
}

QCoro::Task<> WindowsBluetoothStrategy::initialize()
{
    co_await m_client->initialize(m_client->serverPath());
    // The adapter state is read only after the client has started. Until initialize completes,
    // isAvailable is false and every requireAdapter call throws.
    m_adapterOn = m_client->adapterState() == QLatin1String("on");
    QObject::connect(m_client.get(), &BleServerClient::adapterStateChanged, this,
                     [this](const QString &state) { m_adapterOn = state == QLatin1String("on"); });
}

void WindowsBluetoothStrategy::requireAdapter() const
{
    // Checked before any client call, so a refused operation changes nothing.
    if (!isAvailable())
        throw BluetoothNotAvailableFailure(QStringLiteral("Bluetooth is not available"));
}

void WindowsBluetoothStrategy::setScanning(bool scanning)
{
    // Repeats are ignored, so scanningChanged fires only on a real change.
    if (m_scanning == scanning)
        return;
    m_scanning = scanning;
    emit scanningChanged(scanning);
}

void WindowsBluetoothStrategy::endScanSubscription()
{
    QObject::disconnect(m_scanSubscription);
    QObject::disconnect(m_scanErrors);
    m_scanSubscription = {};
    m_scanErrors = {};
    // Safe with no scan running: disconnecting empty connections does nothing, and stopping an
    // idle timer has no effect.
    m_stopTimer->stop();
}

QCoro::Task<> WindowsBluetoothStrategy::startScan(std::chrono::milliseconds)
{
    // Checked before the old subscription is ended, so a refused restart leaves a running scan as
    // it was.
    requireAdapter();
    // A start during a scan replaces its timer and subscription.
    endScanSubscription();
    // Both connections are made before the client starts, so no early result or failure is missed.
    m_scanSubscription = QObject::connect(m_client.get(), &BleServerClient::scanResultReceived, this,
                                          &WindowsBluetoothStrategy::onScanResult);
    m_scanErrors =
        QObject::connect(m_client.get(), &BleServerClient::scanFailed, m_scanResults, &ScanResultStream::addError);
    try {
        co_await m_client->startScan();
    } catch (...) {
        // The connections made above are dropped and the client's error reaches the caller.
        endScanSubscription();
        throw;
    }
    // The scan is flagged only once the client has started it. With the default 30000 ms, the
    // timer stops the scan 30 s later.
    setScanning(true);
    m_stopTimer->start(m_scanDuration);
}

QCoro::Task<> WindowsBluetoothStrategy::stopScan()
{
    // Makes a second stop, from the timer or a caller, a no-op rather than a second client
    // stopScan.
    if (!m_scanning)
        co_return;
    // State and subscriptions are dropped before the wait, so results that arrive while the client
    // stops are ignored.
    setScanning(false);
    endScanSubscription();
    co_await m_client->stopScan();
}

void WindowsBluetoothStrategy::onScanResult(const QString &address, const QString &localName)
{
    // Exact, case-sensitive match. Repeat advertisements are probed again each time.
    if (!acceptedNames.contains(localName))
        return;
    // The QPointer lets the probe see at its end whether the strategy still exists.
    runDetached(probe(this, m_client, m_findModel, address, localName));
}

QCoro::Task<> WindowsBluetoothStrategy::probe(QPointer<WindowsBluetoothStrategy> self,
                                              std::shared_ptr<BleServerClient> client, BoardModelLookup findModel,
                                              QString address, QString localName)
{
    std::optional<CustomBluetoothDevice> device;
    QCoro::Task<CustomBluetoothDevice> reading = readBoard(client, findModel, address, localName);
    try {
        // Any exception, not only std::exception, leaves device empty.
        device = co_await std::move(reading);
    } catch (...) {
        // A device that cannot be probed is not listed.
    }
    // After success and failure alike: a probe never leaves the device held.
    QCoro::Task<> disconnecting = client->disconnect(address);
    try {
        co_await std::move(disconnecting);
    } catch (...) {
    }
    // Added only if the read succeeded and the strategy is still alive. A probe that ends after
    // the scan stopped still adds its device.
    if (device && self)
        self->m_scanResults->add(*device);
}

QCoro::Task<CustomBluetoothDevice> WindowsBluetoothStrategy::readBoard(std::shared_ptr<BleServerClient> client,
                                                                       BoardModelLookup findModel, QString address,
                                                                       QString localName)
{
    // Failures of connect and discovery propagate to probe, which still disconnects.
    co_await client->connect(address);
    co_await client->discoverServices(address);

    CustomBluetoothDevice device;
    device.id = address;
    // An empty advertised name is shown as unknownDeviceName.
    device.name = localName.isEmpty() ? unknownDeviceName : localName;
    const Target status = targetOf(BluetoothCharacteristicType::eeType);
    QByteArray statusBytes;
    // Only this read turns a std::exception into BluetoothOperationFailure. Later failures pass
    // through unchanged, and probe catches both kinds alike.
    try {
        statusBytes = co_await client->read(address, status.service, status.characteristic);
    } catch (const std::exception &e) {
        throw BluetoothOperationFailure(QString::fromUtf8(e.what()));
    }
    device.eeprom = Eeprom::fromProbe(std::move(statusBytes));
    // Without an attached board, the device carries only id, name and status bytes.
    if (device.eeprom.isBoardConnected()) {
        const Target info = targetOf(BluetoothCharacteristicType::cbDiagnostics);
        const QByteArray block = co_await client->read(address, info.service, info.characteristic);
        // identifyBoard fills the device from the diagnostics block with the model lookup.
        co_await identifyBoard(device, block, findModel);
    }
    co_return device;
}

QCoro::Task<> WindowsBluetoothStrategy::connect(QString deviceId)
{
    requireAdapter();
    co_await m_client->connect(deviceId);
}

QCoro::Task<> WindowsBluetoothStrategy::disconnect(QString deviceId)
{
    // No adapter check, so a disconnect still reaches the client after the adapter turns off.
    co_await m_client->disconnect(deviceId);
}

QCoro::Task<> WindowsBluetoothStrategy::discoverServices(QString deviceId)
{
    co_await m_client->discoverServices(deviceId);
}

QCoro::Task<QByteArray> WindowsBluetoothStrategy::read(QString deviceId, QString serviceUuid,
                                                       QString characteristicUuid)
{
    requireAdapter();
    co_return co_await m_client->read(deviceId, serviceUuid, characteristicUuid);
}

QCoro::Task<> WindowsBluetoothStrategy::write(QString deviceId, QString serviceUuid, QString characteristicUuid,
                                              QByteArray bytes)
{
    requireAdapter();
    // Each piece is awaited before the next, so pieces go out in order. A failed piece stops the
    // rest, and the pieces before it have already been written.
    for (const QByteArray &piece : chunked(bytes))
        co_await m_client->write(deviceId, serviceUuid, characteristicUuid, piece, true);
}

ByteStreamPtr WindowsBluetoothStrategy::subscribeToNotifications(const QString &deviceId, const QString &serviceUuid,
                                                                 const QString &characteristicUuid)
{
    auto stream = std::make_shared<ByteStream>();
    // Listeners whose streams have been released are pruned here, on each new subscription.
    std::erase_if(m_listeners, [](const Listener &listener) { return listener.stream.expired(); });
    // Registered before the subscribe request, so a first value cannot arrive unrouted. The list
    // holds the stream weakly, so the caller must keep it alive.
    m_listeners.push_back({deviceId, QBluetoothUuid(serviceUuid), QBluetoothUuid(characteristicUuid), stream});
    // Detached, so a failed subscribe request is not reported to this caller.
    runDetached(m_client->subscribe(deviceId, serviceUuid, characteristicUuid));
    return stream;
}

QCoro::Task<> WindowsBluetoothStrategy::unsubscribeFromNotifications(QString deviceId, QString serviceUuid,
                                                                     QString characteristicUuid)
{
    // The listener stays until its stream expires; it is not removed here.
    co_await m_client->unsubscribe(deviceId, serviceUuid, characteristicUuid);
}

void WindowsBluetoothStrategy::cancelSubscriptionWhenDisconnected(const QString &, ByteStreamSubscriptionPtr)
{
    throw BluetoothOperationFailure(QStringLiteral("Not offered by this build"));
}

void WindowsBluetoothStrategy::onValue(const QString &address, const QString &serviceId,
                                       const QString &characteristicId, const QByteArray &value)
{
    // Compared as UUIDs: the server's texts may differ in case and braces.
    const QBluetoothUuid service(serviceId);
    const QBluetoothUuid characteristic(characteristicId);
    // Copied first: a listener may subscribe or unsubscribe from its slot.
    std::vector<ByteStreamPtr> targets;
    for (const Listener &listener : m_listeners) {
        // The device id is compared as exact text; only the UUIDs are normalised.
        if (listener.deviceId == address && listener.service == service && listener.characteristic == characteristic) {
            if (auto stream = listener.stream.lock())
                targets.push_back(std::move(stream));
        }
    }
    for (const auto &stream : targets)
        stream->add(value);
}

} // namespace kelvora
