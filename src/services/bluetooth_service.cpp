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

namespace {
Q_LOGGING_CATEGORY(lcBluetooth, "kelvora.bluetooth", QtFatalMsg)

using Property = BluetoothCharacteristicProperty;

// Named before the co_await: g++ 12 destroys a lambda made into a
// std::function inside a co_await expression twice.
template <class T> using Operation = std::function<QCoro::Task<T>()>;

QString serviceUuidOf(BluetoothCharacteristicType type)
{
    return bluetoothServiceUuid(bluetoothCharacteristic(type).service);
}

QString uuidOf(BluetoothCharacteristicType type)
{
    return bluetoothCharacteristic(type).uuid;
}
} // namespace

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
        const Operation<void> operation = [this] { return m_strategy->startScan(scanDuration); };
        co_await BluetoothUtils::executeWithRetry<void>(operation, QStringLiteral("start_scan"), m_variant);
    } catch (const std::exception &e) {
        qCWarning(lcBluetooth) << "Failed to start Bluetooth scan:" << e.what();
        runDetached(AppCrashlytics::instance().recordError(std::current_exception()));
        throw;
    }
}

QCoro::Task<> BluetoothService::stopScan()
{
    try {
        const Operation<void> operation = [this] { return m_strategy->stopScan(); };
        co_await BluetoothUtils::executeWithoutRetry<void>(operation, QStringLiteral("stop_scan"));
    } catch (const std::exception &e) {
        qCWarning(lcBluetooth) << "Failed to stop Bluetooth scan:" << e.what();
        runDetached(AppCrashlytics::instance().recordError(std::current_exception()));
        throw;
    }
}

QCoro::Task<> BluetoothService::connect(QString deviceId)
{
    auto turn = co_await m_links.turn(deviceId).lock();
    co_await connectInTurn(deviceId);
}

QCoro::Task<> BluetoothService::discoverServices(QString deviceId)
{
    auto turn = co_await m_links.turn(deviceId).lock();
    co_await discoverInTurn(deviceId);
}

QCoro::Task<> BluetoothService::disconnect(QString deviceId)
{
    auto turn = co_await m_links.turn(deviceId).lock();
    co_await disconnectInTurn(deviceId);
}

QCoro::Task<> BluetoothService::connectInTurn(QString deviceId)
{
    qCDebug(lcBluetooth) << "Connecting to device" << deviceId;
    try {
        const Operation<void> operation = [this, deviceId] { return m_strategy->connect(deviceId); };
        co_await BluetoothUtils::executeWithRetry<void>(operation, QStringLiteral("connect"), m_variant);
    } catch (const std::exception &e) {
        qCWarning(lcBluetooth) << "Failed to connect to device:" << e.what();
        throw;
    }
}

QCoro::Task<> BluetoothService::discoverInTurn(QString deviceId)
{
    qCDebug(lcBluetooth) << "Discovering services for device" << deviceId;
    try {
        const Operation<void> operation = [this, deviceId] { return m_strategy->discoverServices(deviceId); };
        co_await BluetoothUtils::executeWithRetry<void>(operation, QStringLiteral("discover_services"), m_variant);
    } catch (const std::exception &e) {
        qCWarning(lcBluetooth) << "Failed to discover services:" << e.what();
        throw;
    }
}

QCoro::Task<> BluetoothService::disconnectInTurn(QString deviceId)
{
    qCDebug(lcBluetooth) << "Disconnecting from device" << deviceId;
    try {
        const Operation<void> operation = [this, deviceId] { return m_strategy->disconnect(deviceId); };
        co_await BluetoothUtils::executeWithoutRetry<void>(operation, QStringLiteral("disconnect"));
    } catch (const std::exception &e) {
        qCWarning(lcBluetooth) << "Failed to disconnect from device:" << e.what();
        throw;
    }
}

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
    co_return co_await m_strategy->read(deviceId, serviceUuidOf(type), uuidOf(type));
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
    co_return m_strategy->subscribeToNotifications(deviceId, serviceUuidOf(type), uuidOf(type));
}

QCoro::Task<QByteArray> BluetoothService::readInTurn(QString deviceId, BluetoothCharacteristicType type,
                                                     bool connectFirst)
{
    qCDebug(lcBluetooth) << "Reading from characteristic" << uuidOf(type) << "on device" << deviceId;
    try {
        // Each attempt runs the whole of it again.
        const Operation<QByteArray> operation = [this, deviceId, type, connectFirst] {
            return readOnce(deviceId, type, connectFirst);
        };
        const QByteArray bytes = co_await BluetoothUtils::executeWithRetry<QByteArray>(
            operation, QStringLiteral("read_characteristic"), m_variant);
        qCDebug(lcBluetooth) << "Successfully read" << bytes.size() << "bytes from characteristic";
        co_return bytes;
    } catch (...) {
        qCWarning(lcBluetooth) << "Failed to read from characteristic:"
                               << BluetoothUtils::errorText(std::current_exception());
        throw;
    }
}

QCoro::Task<QByteArray> BluetoothService::readCharacteristic(QString deviceId, BluetoothCharacteristicType type,
                                                             bool alreadyConnected)
{
    checkProperty(type, Property::read, QStringLiteral("read"));
    auto turn = co_await m_links.turn(deviceId).lock();
    QByteArray bytes;
    std::exception_ptr failure;
    try {
        bytes = co_await readInTurn(deviceId, type, !alreadyConnected);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alreadyConnected)
        co_await m_strategy->disconnect(deviceId);
    if (failure)
        std::rethrow_exception(failure);
    co_return bytes;
}

QCoro::Task<> BluetoothService::writeInTurn(QString deviceId, BluetoothCharacteristicType type, QByteArray bytes,
                                            bool connectFirst, bool retried)
{
    qCDebug(lcBluetooth) << "Writing to characteristic" << uuidOf(type) << "on device" << deviceId;
    try {
        const Operation<void> operation = [this, deviceId, type, bytes, connectFirst] {
            return writeOnce(deviceId, type, bytes, connectFirst);
        };
        const QString name = QStringLiteral("write_characteristic");
        if (retried)
            co_await BluetoothUtils::executeWithRetry<void>(operation, name, m_variant);
        else
            co_await BluetoothUtils::executeWithoutRetry<void>(operation, name);
    } catch (...) {
        qCWarning(lcBluetooth) << "Failed to write to characteristic:"
                               << BluetoothUtils::errorText(std::current_exception());
        throw;
    }
}

QCoro::Task<> BluetoothService::writeCharacteristic(QString deviceId, BluetoothCharacteristicType type,
                                                    QByteArray bytes, bool alreadyConnected)
{
    checkProperty(type, Property::write, QStringLiteral("write"));
    auto turn = co_await m_links.turn(deviceId).lock();
    std::exception_ptr failure;
    try {
        co_await writeInTurn(deviceId, type, bytes, !alreadyConnected);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alreadyConnected)
        co_await m_strategy->disconnect(deviceId);
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<ByteStreamPtr> BluetoothService::subscribeInTurn(QString deviceId, BluetoothCharacteristicType type,
                                                             bool connectFirst)
{
    qCDebug(lcBluetooth) << "Subscribing to notifications for characteristic" << uuidOf(type) << "on device"
                         << deviceId;
    try {
        const Operation<ByteStreamPtr> operation = [this, deviceId, type, connectFirst] {
            return subscribeOnce(deviceId, type, connectFirst);
        };
        co_return co_await BluetoothUtils::executeWithRetry<ByteStreamPtr>(
            operation, QStringLiteral("subscribe_to_notifications"), m_variant);
    } catch (const std::exception &e) {
        qCWarning(lcBluetooth) << "Failed to subscribe to notifications:" << e.what();
        throw;
    }
}

QCoro::Task<ByteStreamPtr>
BluetoothService::subscribeToNotifications(QString deviceId, BluetoothCharacteristicType type, bool alreadyConnected)
{
    checkProperty(type, Property::notify, QStringLiteral("notify"));
    auto turn = co_await m_links.turn(deviceId).lock();
    // The connection it opens stays open, also on failure.
    co_return co_await subscribeInTurn(deviceId, type, !alreadyConnected);
}

QCoro::Task<> BluetoothService::unsubscribeInTurn(QString deviceId, BluetoothCharacteristicType type, bool retried)
{
    qCDebug(lcBluetooth) << "Unsubscribing from notifications for characteristic" << uuidOf(type) << "on device"
                         << deviceId;
    try {
        const QString service = serviceUuidOf(type);
        const QString uuid = uuidOf(type);
        const Operation<void> operation = [this, deviceId, service, uuid] {
            return m_strategy->unsubscribeFromNotifications(deviceId, service, uuid);
        };
        const QString name = QStringLiteral("unsubscribe_from_notifications");
        if (retried)
            co_await BluetoothUtils::executeWithRetry<void>(operation, name, m_variant);
        else
            co_await BluetoothUtils::executeWithoutRetry<void>(operation, name);
    } catch (...) {
        qCWarning(lcBluetooth) << "Failed to unsubscribe from notifications:"
                               << BluetoothUtils::errorText(std::current_exception());
        throw;
    }
}

QCoro::Task<> BluetoothService::unsubscribeFromNotifications(QString deviceId, BluetoothCharacteristicType type,
                                                             bool alreadyConnected)
{
    checkProperty(type, Property::notify, QStringLiteral("unsubscribe from notifications"));
    auto turn = co_await m_links.turn(deviceId).lock();
    std::exception_ptr failure;
    try {
        co_await unsubscribeInTurn(deviceId, type);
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
    AsyncMutex::Guard turn = co_await m_links.turn(deviceId).lock();
    // Made before connecting, so that a failure on the way closes the link.
    BluetoothExchange exchange(shared_from_this(), deviceId, std::move(turn), !alreadyConnected);
    if (!alreadyConnected) {
        co_await connectInTurn(deviceId);
        co_await discoverInTurn(deviceId);
    }
    co_return std::move(exchange);
}

QCoro::Task<> BluetoothService::cancelSubscriptionWhenDisconnected(QString deviceId,
                                                                   ByteStreamSubscriptionPtr subscription)
{
    m_strategy->cancelSubscriptionWhenDisconnected(deviceId, std::move(subscription));
    co_return;
}

} // namespace kelvora
