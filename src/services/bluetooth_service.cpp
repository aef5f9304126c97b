#include "services/bluetooth_service.h"

#include <QLoggingCategory>

#include "core/exceptions/failures/bluetooth_failures.h"
#include "core/platform/ble_client.h"
#include "core/utils/async.h"
#include "core/utils/bluetooth/bluetooth_utils.h"
#include "core/utils/crashlytics.h"
#include "repositories/bluetooth_repository/bluetooth_strategy.h"
#include "repositories/bluetooth_repository/strategies/platform_bluetooth_strategy.h"

namespace kelvora {

namespace {
Q_LOGGING_CATEGORY(lcBluetooth, "kelvora.bluetooth", QtFatalMsg)

using Property = BluetoothCharacteristicProperty;

// Named before the co_await: g++ 12 destroys a lambda made into a
// std::function inside a co_await expression twice.
template <class T> using Operation = std::function<QCoro::Task<T>()>;

void checkProperty(BluetoothCharacteristicType type, Property needed, const QString &operation)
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

QString serviceUuidOf(BluetoothCharacteristicType type)
{
    return bluetoothServiceUuid(bluetoothCharacteristic(type).service);
}
} // namespace

QCoro::Task<std::shared_ptr<BluetoothService>> BluetoothService::initialize(BuildVariant variant)
{
    std::shared_ptr<BluetoothStrategy> strategy;
    switch (variant) {
    case BuildVariant::current:
    case BuildVariant::previous: // until the earlier build has its own strategy
        strategy = std::make_shared<PlatformBluetoothStrategy>(platformBleClient());
        break;
    }
    co_await strategy->initialize();
    co_return std::make_shared<BluetoothService>(std::move(strategy));
}

BluetoothService::BluetoothService(std::shared_ptr<BluetoothStrategy> strategy) : m_strategy(std::move(strategy))
{
    QObject::connect(m_strategy.get(), &BluetoothStrategy::deviceDisconnected, this,
                     [this](const QString &deviceId) { m_links.dropped(deviceId); });
}

BluetoothService::~BluetoothService() = default;

bool BluetoothService::isBluetoothAvailable() const
{
    return m_strategy->isAvailable();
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
        co_await BluetoothUtils::executeWithRetry<void>(operation, QStringLiteral("start_scan"));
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
    qCDebug(lcBluetooth) << "Connecting to device" << deviceId;
    DeviceLinks::Link &link = m_links[deviceId];
    auto turn = co_await link.turn.lock();
    try {
        const Operation<void> operation = [this, deviceId] { return m_strategy->connect(deviceId); };
        co_await BluetoothUtils::executeWithRetry<void>(operation, QStringLiteral("connect"));
    } catch (const std::exception &e) {
        qCWarning(lcBluetooth) << "Failed to connect to device:" << e.what();
        throw;
    }
    ++link.users;
}

QCoro::Task<> BluetoothService::discoverServices(QString deviceId)
{
    qCDebug(lcBluetooth) << "Discovering services for device" << deviceId;
    auto turn = co_await m_links[deviceId].turn.lock();
    try {
        const Operation<void> operation = [this, deviceId] { return m_strategy->discoverServices(deviceId); };
        co_await BluetoothUtils::executeWithRetry<void>(operation, QStringLiteral("discover_services"));
    } catch (const std::exception &e) {
        qCWarning(lcBluetooth) << "Failed to discover services:" << e.what();
        throw;
    }
}

QCoro::Task<> BluetoothService::disconnect(QString deviceId)
{
    qCDebug(lcBluetooth) << "Disconnecting from device" << deviceId;
    DeviceLinks::Link &link = m_links[deviceId];
    auto turn = co_await link.turn.lock();
    if (link.users > 1) {
        // Another operation or exchange still needs the connection.
        --link.users;
        co_return;
    }
    link.users = 0;
    try {
        const Operation<void> operation = [this, deviceId] { return m_strategy->disconnect(deviceId); };
        co_await BluetoothUtils::executeWithoutRetry<void>(operation, QStringLiteral("disconnect"));
    } catch (const std::exception &e) {
        qCWarning(lcBluetooth) << "Failed to disconnect from device:" << e.what();
        throw;
    }
}

QCoro::Task<> BluetoothService::openConnection(QString deviceId, std::shared_ptr<bool> connected)
{
    co_await m_strategy->connect(deviceId);
    if (!*connected) {
        *connected = true;
        ++m_links[deviceId].users;
    }
    co_await m_strategy->discoverServices(deviceId);
}

QCoro::Task<> BluetoothService::releaseConnection(QString deviceId, bool held)
{
    DeviceLinks::Link &link = m_links[deviceId];
    if (held && link.users > 0)
        --link.users;
    if (link.users == 0)
        co_await m_strategy->disconnect(deviceId);
}

QCoro::Task<QByteArray> BluetoothService::readOnce(QString deviceId, BluetoothCharacteristicType type,
                                                   bool alreadyConnected, std::shared_ptr<bool> connected)
{
    if (!alreadyConnected)
        co_await openConnection(deviceId, connected);
    co_return co_await m_strategy->read(deviceId, serviceUuidOf(type), bluetoothCharacteristic(type).uuid);
}

QCoro::Task<QByteArray> BluetoothService::readCharacteristic(QString deviceId, BluetoothCharacteristicType type,
                                                             bool alreadyConnected)
{
    qCDebug(lcBluetooth) << "Reading from characteristic" << bluetoothCharacteristic(type).uuid << "on device"
                         << deviceId;
    checkProperty(type, Property::read, QStringLiteral("read"));
    auto turn = co_await m_links[deviceId].turn.lock();
    auto connected = std::make_shared<bool>(false);
    QByteArray bytes;
    std::exception_ptr failure;
    try {
        const Operation<QByteArray> operation = [this, deviceId, type, alreadyConnected, connected] {
            return readOnce(deviceId, type, alreadyConnected, connected);
        };
        bytes = co_await BluetoothUtils::executeWithRetry<QByteArray>(operation, QStringLiteral("read_characteristic"));
        qCDebug(lcBluetooth) << "Successfully read" << bytes.size() << "bytes from characteristic";
    } catch (...) {
        failure = std::current_exception();
        qCWarning(lcBluetooth) << "Failed to read from characteristic:" << BluetoothUtils::errorText(failure);
    }
    if (!alreadyConnected)
        co_await releaseConnection(deviceId, *connected);
    if (failure)
        std::rethrow_exception(failure);
    co_return bytes;
}

QCoro::Task<> BluetoothService::writeOnce(QString deviceId, BluetoothCharacteristicType type, QByteArray bytes,
                                          bool alreadyConnected, std::shared_ptr<bool> connected)
{
    if (!alreadyConnected)
        co_await openConnection(deviceId, connected);
    co_await m_strategy->write(deviceId, serviceUuidOf(type), bluetoothCharacteristic(type).uuid, bytes);
}

QCoro::Task<> BluetoothService::writeCharacteristic(QString deviceId, BluetoothCharacteristicType type,
                                                    QByteArray bytes, bool alreadyConnected)
{
    qCDebug(lcBluetooth) << "Writing to characteristic" << bluetoothCharacteristic(type).uuid << "on device"
                         << deviceId;
    checkProperty(type, Property::write, QStringLiteral("write"));
    auto turn = co_await m_links[deviceId].turn.lock();
    auto connected = std::make_shared<bool>(false);
    std::exception_ptr failure;
    try {
        const Operation<void> operation = [this, deviceId, type, bytes, alreadyConnected, connected] {
            return writeOnce(deviceId, type, bytes, alreadyConnected, connected);
        };
        co_await BluetoothUtils::executeWithRetry<void>(operation, QStringLiteral("write_characteristic"));
    } catch (...) {
        failure = std::current_exception();
        qCWarning(lcBluetooth) << "Failed to write to characteristic:" << BluetoothUtils::errorText(failure);
    }
    if (!alreadyConnected)
        co_await releaseConnection(deviceId, *connected);
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<ByteStreamPtr> BluetoothService::subscribeOnce(QString deviceId, BluetoothCharacteristicType type,
                                                           bool alreadyConnected, std::shared_ptr<bool> connected)
{
    if (!alreadyConnected)
        co_await openConnection(deviceId, connected);
    co_return m_strategy->subscribeToNotifications(deviceId, serviceUuidOf(type), bluetoothCharacteristic(type).uuid);
}

QCoro::Task<ByteStreamPtr> BluetoothService::subscribeToNotifications(QString deviceId,
                                                                      BluetoothCharacteristicType type,
                                                                      bool alreadyConnected)
{
    qCDebug(lcBluetooth) << "Subscribing to notifications for characteristic" << bluetoothCharacteristic(type).uuid
                         << "on device" << deviceId;
    checkProperty(type, Property::notify, QStringLiteral("notify"));
    auto turn = co_await m_links[deviceId].turn.lock();
    auto connected = std::make_shared<bool>(false);
    try {
        // The connection it opens stays with the subscription, also on failure.
        const Operation<ByteStreamPtr> operation = [this, deviceId, type, alreadyConnected, connected] {
            return subscribeOnce(deviceId, type, alreadyConnected, connected);
        };
        co_return co_await BluetoothUtils::executeWithRetry<ByteStreamPtr>(operation,
                                                                           QStringLiteral("subscribe_to_notifications"));
    } catch (const std::exception &e) {
        qCWarning(lcBluetooth) << "Failed to subscribe to notifications:" << e.what();
        throw;
    }
}

QCoro::Task<> BluetoothService::unsubscribeFromNotifications(QString deviceId, BluetoothCharacteristicType type,
                                                             bool alreadyConnected)
{
    qCDebug(lcBluetooth) << "Unsubscribing from notifications for characteristic"
                         << bluetoothCharacteristic(type).uuid << "on device" << deviceId;
    checkProperty(type, Property::notify, QStringLiteral("unsubscribe from notifications"));
    auto turn = co_await m_links[deviceId].turn.lock();
    std::exception_ptr failure;
    try {
        const QString service = serviceUuidOf(type);
        const QString uuid = bluetoothCharacteristic(type).uuid;
        const Operation<void> operation = [this, deviceId, service, uuid] {
            return m_strategy->unsubscribeFromNotifications(deviceId, service, uuid);
        };
        co_await BluetoothUtils::executeWithRetry<void>(operation, QStringLiteral("unsubscribe_from_notifications"));
    } catch (...) {
        failure = std::current_exception();
        qCWarning(lcBluetooth) << "Failed to unsubscribe from notifications:" << BluetoothUtils::errorText(failure);
    }
    // Ends the hold that a subscription opened on its own connection.
    if (!alreadyConnected)
        co_await releaseConnection(deviceId, true);
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> BluetoothService::cancelSubscriptionWhenDisconnected(QString deviceId,
                                                                   ByteStreamSubscriptionPtr subscription)
{
    m_strategy->cancelSubscriptionWhenDisconnected(deviceId, std::move(subscription));
    co_return;
}

} // namespace kelvora
