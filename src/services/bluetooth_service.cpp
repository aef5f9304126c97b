/*
 * Implements the service that sends every Bluetooth LE request to a board through the build
 * variant's strategy, one device turn at a time. A single operation checks the characteristic's
 * property, locks the device's AsyncMutex from m_links, builds a TurnRequest holding its wording,
 * target and one attempt, and passes it to inTurn, which logs it and runs it through
 * BluetoothUtils' retry or no-retry wrapper. With connectFirst, every attempt connects and
 * discovers before acting, so a retry reconnects as well. The disconnect after an operation is
 * awaited directly on the strategy, outside inTurn. openExchange hands the held turn to a
 * BluetoothExchange, which reuses the same request builders and inTurn.
 */
#include "services/bluetooth_service.h"

#include <QLoggingCategory>

#include "core/exceptions/failures/bluetooth_failures.h"
#include "core/platform/ble_client.h"
#include "core/platform/ble_server_client.h"
#include "core/utils/async.h"
#include "core/utils/bluetooth/bluetooth_utils.h"
#include "core/utils/crashlytics.h"
#include "repositories/bluetooth_repository/bluetooth_strategy.h"
#include "repositories/bluetooth_repository/strategies/platform_bluetooth_strategy.h"
#include "repositories/bluetooth_repository/strategies/windows_bluetooth_strategy.h"

namespace kelvora {

// Fixed texts for one kind of request; TurnRequest keeps only a reference, so each is a constexpr
// object below that outlives every request.
struct BluetoothRequestWording {
    const char *name;   // the retry wrapper's and the breadcrumbs'
    const char *doing;  // logged first, with what it acts on
    const char *failed; // logged with the failure
};

namespace {
// With QtFatalMsg as the threshold, the debug and warning lines here show only when logging rules
// enable the category.
Q_LOGGING_CATEGORY(lcBluetooth, "kelvora.bluetooth", QtFatalMsg)

using Property = BluetoothCharacteristicProperty;

// The strategy addresses a characteristic by its service UUID together with its own UUID, so both
// are looked up from the same table entry.
QString serviceUuidOf(BluetoothCharacteristicType type)
{
    return bluetoothServiceUuid(bluetoothCharacteristic(type).service);
}

QString uuidOf(BluetoothCharacteristicType type)
{
    return bluetoothCharacteristic(type).uuid;
}

using Wording = BluetoothRequestWording;
// The name is also the operation name the retry wrapper receives, converted with QLatin1String in
// inTurn.
constexpr Wording connectWording{"connect", "Connecting to device", "Failed to connect to device:"};
constexpr Wording discoverWording{"discover_services", "Discovering services for device",
                                  "Failed to discover services:"};
constexpr Wording disconnectWording{"disconnect", "Disconnecting from device", "Failed to disconnect from device:"};
constexpr Wording readWording{"read_characteristic", "Reading from characteristic",
                              "Failed to read from characteristic:"};
constexpr Wording writeWording{"write_characteristic", "Writing to characteristic",
                               "Failed to write to characteristic:"};
constexpr Wording subscribeWording{"subscribe_to_notifications", "Subscribing to notifications for characteristic",
                                   "Failed to subscribe to notifications:"};
constexpr Wording unsubscribeWording{"unsubscribe_from_notifications",
                                     "Unsubscribing from notifications for characteristic",
                                     "Failed to unsubscribe from notifications:"};
} // namespace

// Example: asking to write a characteristic declared with read and notify throws a message naming
// write, the characteristic's UUID, the missing property and "read, notify", joined in declaration
// order. Callers run it before taking the turn, so an unsupported request never waits.
void BluetoothService::checkProperty(BluetoothCharacteristicType type, Property needed, const QString &operation)
{
    const BluetoothCharacteristic &characteristic = bluetoothCharacteristic(type);
    if (characteristic.supports(needed))
        return;
    QStringList names;
    for (const Property property : characteristic.properties)
        names.append(bluetoothPropertyName(property));
    throw BluetoothOperationFailure(
        QStringLiteral("Cannot perform %1 operation: characteristic %2 does not support %3 property. "
                       "Supported properties: %4")
            .arg(operation, characteristic.uuid, bluetoothPropertyName(needed), names.join(QStringLiteral(", "))));
}

// The strategy is initialized before the service exists, so a failed initialization throws and no
// service is made. make_shared is needed because openExchange calls shared_from_this.
QCoro::Task<std::shared_ptr<BluetoothService>> BluetoothService::initialize(BoardModelLookup findModel,
                                                                            BuildVariant variant)
{
    std::shared_ptr<BluetoothStrategy> strategy;
    switch (variant) {
    case BuildVariant::current:
        strategy = std::make_shared<PlatformBluetoothStrategy>(platformBleClient(), std::move(findModel));
        break;
    case BuildVariant::previous:
        strategy = std::make_shared<WindowsBluetoothStrategy>(platformBleServerClient(), std::move(findModel));
        break;
    }
    co_await strategy->initialize();
    co_return std::make_shared<BluetoothService>(std::move(strategy), variant);
}

BluetoothService::BluetoothService(std::shared_ptr<BluetoothStrategy> strategy, BuildVariant variant)
    : m_strategy(std::move(strategy)), m_variant(variant)
{
    // Forwards the strategy's loss signal as the service's own, so listeners connect to the
    // service only.
    QObject::connect(m_strategy.get(), &BluetoothStrategy::bluetoothLost, this, &BluetoothService::bluetoothLost);
}

BluetoothService::~BluetoothService() = default;

bool BluetoothService::isBluetoothAvailable() const
{
    return m_strategy->isAvailable();
}

QString BluetoothService::lostReason() const
{
    return m_strategy->lostReason();
}

ScanResultStream *BluetoothService::scanResultStream() const
{
    return m_strategy->scanStream();
}

QCoro::Task<> BluetoothService::startScan()
{
    qCDebug(lcBluetooth) << "Starting Bluetooth scan for" << scanDuration.count() << "ms";
    try {
        // Retried under the variant's rules; scanDuration is passed on to the strategy.
        co_await BluetoothUtils::executeWithRetry<void>([this] { return m_strategy->startScan(scanDuration); },
                                                        QStringLiteral("start_scan"), m_variant);
    } catch (const std::exception &e) {
        qCWarning(lcBluetooth) << "Failed to start Bluetooth scan:" << e.what();
        // The report is started without waiting, so the failure is rethrown at once.
        runDetached(AppCrashlytics::instance().recordError(std::current_exception()));
        throw;
    }
}

QCoro::Task<> BluetoothService::stopScan()
{
    try {
        // A stop is tried once.
        co_await BluetoothUtils::executeWithoutRetry<void>([this] { return m_strategy->stopScan(); },
                                                           QStringLiteral("stop_scan"));
    } catch (const std::exception &e) {
        qCWarning(lcBluetooth) << "Failed to stop Bluetooth scan:" << e.what();
        runDetached(AppCrashlytics::instance().recordError(std::current_exception()));
        throw;
    }
}

QCoro::Task<> BluetoothService::connect(QString deviceId)
{
    // The guard lives until the coroutine ends, so the connect runs in a turn of its own and the
    // link stays open for the caller to close.
    auto turn = co_await m_links.turn(deviceId).lock();
    co_await inTurn(connecting(deviceId));
}

QCoro::Task<> BluetoothService::discoverServices(QString deviceId)
{
    auto turn = co_await m_links.turn(deviceId).lock();
    co_await inTurn(discovering(deviceId));
}

QCoro::Task<> BluetoothService::disconnect(QString deviceId)
{
    auto turn = co_await m_links.turn(deviceId).lock();
    co_await inTurn(disconnecting(deviceId));
}

// Logs the characteristic UUID when the request names one, otherwise only the device. retried
// selects executeWithRetry with the variant's rules, else a single attempt through
// executeWithoutRetry. Any failure is logged with BluetoothUtils::errorText and rethrown
// unchanged.
template <class T> QCoro::Task<T> BluetoothService::inTurn(TurnRequest<T> request)
{
    if (request.characteristic)
        qCDebug(lcBluetooth) << request.wording.doing << uuidOf(*request.characteristic) << "on device"
                             << request.deviceId;
    else
        qCDebug(lcBluetooth) << request.wording.doing << request.deviceId;
    const QString name = QLatin1String(request.wording.name);
    try {
        if (request.retried)
            co_return co_await BluetoothUtils::executeWithRetry<T>(std::move(request.attempt), name, m_variant);
        co_return co_await BluetoothUtils::executeWithoutRetry<T>(std::move(request.attempt), name);
    } catch (...) {
        qCWarning(lcBluetooth).noquote() << request.wording.failed
                                         << BluetoothUtils::errorText(std::current_exception());
        throw;
    }
}

// The exchange runs its requests from its own file.
template QCoro::Task<> BluetoothService::inTurn(TurnRequest<>);
// Together with the void form, these cover the three result types the requests return; a new
// result type used from another file needs its own line here.
template QCoro::Task<QByteArray> BluetoothService::inTurn(TurnRequest<QByteArray>);
template QCoro::Task<ByteStreamPtr> BluetoothService::inTurn(TurnRequest<ByteStreamPtr>);

BluetoothService::TurnRequest<> BluetoothService::connecting(QString deviceId)
{
    // deviceId is captured by value, so every retry calls the strategy again with the same device.
    return {.wording = connectWording, .deviceId = deviceId, .attempt = [this, deviceId] {
                return m_strategy->connect(deviceId);
            }};
}

BluetoothService::TurnRequest<> BluetoothService::discovering(QString deviceId)
{
    return {.wording = discoverWording, .deviceId = deviceId, .attempt = [this, deviceId] {
                return m_strategy->discoverServices(deviceId);
            }};
}

BluetoothService::TurnRequest<> BluetoothService::disconnecting(QString deviceId)
{
    // Not retried, so the disconnects of close and drop make one attempt each.
    return {.wording = disconnectWording,
            .deviceId = deviceId,
            .attempt = [this, deviceId] { return m_strategy->disconnect(deviceId); },
            .retried = false};
}

BluetoothService::TurnRequest<QByteArray> BluetoothService::reading(QString deviceId, BluetoothCharacteristicType type,
                                                                    bool connectFirst)
{
    // The attempt reruns readOnce whole, so with connectFirst each retry connects and discovers
    // again before reading.
    return {.wording = readWording,
            .deviceId = deviceId,
            .characteristic = type,
            .attempt = [this, deviceId, type, connectFirst] { return readOnce(deviceId, type, connectFirst); }};
}

BluetoothService::TurnRequest<> BluetoothService::writing(QString deviceId, BluetoothCharacteristicType type,
                                                          QByteArray bytes, bool connectFirst, bool retried)
{
    // bytes is captured by value and reused by every attempt; with retried false, as for the
    // acknowledged write, there is only one.
    return {.wording = writeWording,
            .deviceId = deviceId,
            .characteristic = type,
            .attempt = [this, deviceId, type, bytes,
                        connectFirst] { return writeOnce(deviceId, type, bytes, connectFirst); },
            .retried = retried};
}

BluetoothService::TurnRequest<ByteStreamPtr>
BluetoothService::subscribing(QString deviceId, BluetoothCharacteristicType type, bool connectFirst)
{
    return {.wording = subscribeWording,
            .deviceId = deviceId,
            .characteristic = type,
            .attempt = [this, deviceId, type, connectFirst] { return subscribeOnce(deviceId, type, connectFirst); }};
}

BluetoothService::TurnRequest<> BluetoothService::unsubscribing(QString deviceId, BluetoothCharacteristicType type,
                                                                bool retried)
{
    // The two UUIDs are worked out once, when the request is built, not on every attempt. There is
    // no connectFirst: an unsubscribe acts on a link that is already open.
    return {
        .wording = unsubscribeWording,
        .deviceId = deviceId,
        .characteristic = type,
        .attempt = [this, deviceId, service = serviceUuidOf(type),
                    uuid = uuidOf(type)] { return m_strategy->unsubscribeFromNotifications(deviceId, service, uuid); },
        .retried = retried};
}

// Calls the strategy directly inside the caller's attempt, so connect and discover share that
// attempt's retry and logging.
QCoro::Task<> BluetoothService::openConnection(QString deviceId)
{
    co_await m_strategy->connect(deviceId);
    co_await m_strategy->discoverServices(deviceId);
}

QCoro::Task<QByteArray> BluetoothService::readOnce(QString deviceId, BluetoothCharacteristicType type,
                                                   bool connectFirst)
{
    if (connectFirst)
        co_await openConnection(deviceId);
    const QByteArray bytes = co_await m_strategy->read(deviceId, serviceUuidOf(type), uuidOf(type));
    qCDebug(lcBluetooth) << "Successfully read" << bytes.size() << "bytes from characteristic";
    co_return bytes;
}

QCoro::Task<> BluetoothService::writeOnce(QString deviceId, BluetoothCharacteristicType type, QByteArray bytes,
                                          bool connectFirst)
{
    if (connectFirst)
        co_await openConnection(deviceId);
    co_await m_strategy->write(deviceId, serviceUuidOf(type), uuidOf(type), bytes);
}

QCoro::Task<ByteStreamPtr> BluetoothService::subscribeOnce(QString deviceId, BluetoothCharacteristicType type,
                                                           bool connectFirst)
{
    if (connectFirst)
        co_await openConnection(deviceId);
    // The strategy's stream is returned without being awaited; only the optional connect is
    // awaited.
    co_return m_strategy->subscribeToNotifications(deviceId, serviceUuidOf(type), uuidOf(type));
}

QCoro::Task<QByteArray> BluetoothService::readCharacteristic(QString deviceId, BluetoothCharacteristicType type,
                                                             bool alreadyConnected)
{
    checkProperty(type, Property::read, QStringLiteral("read"));
    auto turn = co_await m_links.turn(deviceId).lock();
    // The read's failure is held so the disconnect below still runs while the turn is held.
    QByteArray bytes;
    std::exception_ptr failure;
    try {
        bytes = co_await inTurn(reading(deviceId, type, !alreadyConnected));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alreadyConnected)
        co_await m_strategy->disconnect(deviceId);
    if (failure)
        std::rethrow_exception(failure);
    co_return bytes;
}

QCoro::Task<> BluetoothService::writeCharacteristic(QString deviceId, BluetoothCharacteristicType type,
                                                    QByteArray bytes, bool alreadyConnected)
{
    checkProperty(type, Property::write, QStringLiteral("write"));
    auto turn = co_await m_links.turn(deviceId).lock();
    std::exception_ptr failure;
    try {
        // writing takes its own copy of bytes, kept for every retry attempt.
        co_await inTurn(writing(deviceId, type, bytes, !alreadyConnected));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alreadyConnected)
        co_await m_strategy->disconnect(deviceId);
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<ByteStreamPtr>
BluetoothService::subscribeToNotifications(QString deviceId, BluetoothCharacteristicType type, bool alreadyConnected)
{
    checkProperty(type, Property::notify, QStringLiteral("notify"));
    auto turn = co_await m_links.turn(deviceId).lock();
    // The connection it opens stays open, also on failure.
    co_return co_await inTurn(subscribing(deviceId, type, !alreadyConnected));
}

QCoro::Task<> BluetoothService::unsubscribeFromNotifications(QString deviceId, BluetoothCharacteristicType type,
                                                             bool alreadyConnected)
{
    checkProperty(type, Property::notify, QStringLiteral("unsubscribe from notifications"));
    auto turn = co_await m_links.turn(deviceId).lock();
    std::exception_ptr failure;
    try {
        // No connect first: the link a plain subscribeToNotifications left open is the one
        // unsubscribed here, and it is closed below.
        co_await inTurn(unsubscribing(deviceId, type));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alreadyConnected)
        co_await m_strategy->disconnect(deviceId);
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<BluetoothExchange> BluetoothService::openExchange(QString deviceId, bool alreadyConnected)
{
    // The guard is moved into the exchange, so the device stays locked until the exchange's State
    // is released.
    AsyncMutex::Guard turn = co_await m_links.turn(deviceId).lock();
    // Made before connecting, so that a failure on the way closes the link.
    BluetoothExchange exchange(shared_from_this(), deviceId, std::move(turn), !alreadyConnected);
    if (!alreadyConnected) {
        // If either step throws, exchange is destroyed while unwinding; since it owns the
        // connection, its drop starts a detached disconnect and the turn passes on after it.
        co_await inTurn(connecting(deviceId));
        co_await inTurn(discovering(deviceId));
    }
    // Moving out leaves the local without a State, so its destructor does nothing.
    co_return std::move(exchange);
}

// Hands the subscription to the strategy without taking the device's turn; the task finishes at
// once, and a throw from the strategy reaches the awaiting caller.
QCoro::Task<> BluetoothService::cancelSubscriptionWhenDisconnected(QString deviceId,
                                                                   ByteStreamSubscriptionPtr subscription)
{
    m_strategy->cancelSubscriptionWhenDisconnected(deviceId, std::move(subscription));
    co_return;
}

} // namespace kelvora
