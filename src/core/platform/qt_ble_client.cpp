/*
 * Drives Bluetooth LE devices through Qt's controller, service and discovery classes and turns
 * their signals into awaitable results. initialize follows the adapter only once the radio stack
 * is on the system bus. Scans collect devices into a found list, from which deviceFor later builds
 * each device's controller. Every request connects signals to a RequestWait, starts the operation
 * and awaits one outcome with a time-out. Devices live in a map keyed by id, and read, write and
 * notification calls need a connected device whose services were discovered.
 */
#include "core/platform/qt_ble_client.h"

#include <optional>

#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothLocalDevice>
#include <QCoroDBus>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QLowEnergyController>
#include <QLowEnergyService>

#include "core/utils/async_queue.h"

namespace kelvora {

using namespace std::chrono_literals;

namespace {
// GATT requests have no time-out of their own in Qt; the radio stack's is 30 s.
constexpr auto requestTimeout = 30s;
// Bounds the wait for a clean disconnect; when it runs out, disconnectDevice drops the device
// anyway.
constexpr auto disconnectTimeout = 5s;
const QString bluezService = QStringLiteral("org.bluez");

// When the address is null, the device UUID without braces is used instead, and this id keys both
// the found list and the device map.
QString remoteIdOf(const QBluetoothDeviceInfo &info)
{
    return info.address().isNull() ? info.deviceUuid().toString(QUuid::WithoutBraces) : info.address().toString();
}

// The outcome of one request, awaited through a queue so that a signal that
// comes before the wait starts is kept.
class RequestWait {
public:
    // Receiver of every connection a request makes, so destroying the wait with its coroutine
    // frame removes those connections and no lambda holding &wait can run afterwards.
    QObject *context() { return &m_context; }
    void succeed(QByteArray value = {}) { m_outcomes.push(Outcome{std::move(value), {}, false}); }
    void failLink(const QString &text) { m_outcomes.push(Outcome{{}, text, false}); }
    void failClient(const QString &text) { m_outcomes.push(Outcome{{}, text, true}); }

    // Only the first outcome is taken, and anything pushed later goes away with the wait. Link
    // failures become BleException, client failures BleClientException, and a time-out becomes a
    // BleException with the given text.
    QCoro::Task<QByteArray> result(std::chrono::milliseconds timeout, QString timeoutText)
    {
        std::optional<Outcome> outcome;
        try {
            outcome = co_await m_outcomes.next(timeout);
        } catch (const TimeoutError &) {
            throw BleException(timeoutText);
        }
        // An empty optional from the queue that is not a time-out is reported as an abandoned
        // request.
        if (!outcome)
            throw BleException(QStringLiteral("Request abandoned"));
        if (outcome->error.isEmpty())
            co_return std::move(outcome->value);
        if (outcome->clientError)
            throw BleClientException(outcome->error);
        throw BleException(outcome->error);
    }

private:
    // An empty error means success, and clientError picks which exception a failure becomes.
    struct Outcome {
        QByteArray value;
        QString error;
        bool clientError;
    };
    QObject m_context;
    AsyncQueue<Outcome> m_outcomes;
};

// A missing device, a connection error and a remote close are link failures; every other
// controller error is a client failure carrying Qt's own text.
void failFromController(RequestWait &wait, QLowEnergyController *controller, QLowEnergyController::Error error)
{
    switch (error) {
    case QLowEnergyController::UnknownRemoteDeviceError:
        wait.failLink(QStringLiteral("Device not found"));
        break;
    case QLowEnergyController::ConnectionError:
        wait.failLink(QStringLiteral("Connection error: ") + controller->errorString());
        break;
    case QLowEnergyController::RemoteHostClosedError:
        wait.failLink(QStringLiteral("Device disconnected"));
        break;
    default:
        wait.failClient(controller->errorString());
        break;
    }
}

// Fixed texts for the read, write and descriptor errors; any other code gets a generic text.
QString serviceErrorText(QLowEnergyService::ServiceError error)
{
    switch (error) {
    case QLowEnergyService::OperationError:
        return QStringLiteral("The request is not allowed in this state");
    case QLowEnergyService::CharacteristicReadError:
        return QStringLiteral("The device refused the read");
    case QLowEnergyService::CharacteristicWriteError:
        return QStringLiteral("The device refused the write");
    case QLowEnergyService::DescriptorReadError:
        return QStringLiteral("The device refused the descriptor read");
    case QLowEnergyService::DescriptorWriteError:
        return QStringLiteral("The device refused the descriptor write");
    default:
        return QStringLiteral("Unknown service error");
    }
}

// Fails the wait when the service reports an error or the link goes.
void watchService(RequestWait &wait, QLowEnergyService *service, QLowEnergyController *controller)
{
    // Service errors are client failures and a lost link is a link failure, which decides the
    // exception type the awaiting request throws.
    QObject::connect(service, &QLowEnergyService::errorOccurred, wait.context(),
                     [&wait](QLowEnergyService::ServiceError error) { wait.failClient(serviceErrorText(error)); });
    QObject::connect(controller, &QLowEnergyController::disconnected, wait.context(),
                     [&wait] { wait.failLink(QStringLiteral("Device disconnected")); });
}
} // namespace

// Per-device state: the controller is kept across disconnects, while the services, their summary
// and the discovered flag are cleared when the link drops.
struct QtBleClient::Device {
    std::unique_ptr<QLowEnergyController> controller;
    std::vector<std::unique_ptr<QLowEnergyService>> services;
    QList<BleServiceInfo> info;
    bool discovered = false;
};

QtBleClient::QtBleClient(QObject *parent) : BleClient(parent) {}

QtBleClient::~QtBleClient() = default;

QCoro::Task<> QtBleClient::initialize()
{
    // Without the radio stack on the system bus there is no adapter to follow,
    // and Qt would print a warning at every start if asked: it is asked only
    // once the stack is there, now or when it starts later.
    if (!m_local && !m_stackWatcher) {
        QDBusConnection system = QDBusConnection::systemBus();
        bool stackRuns = false;
        if (system.isConnected()) {
            // The watcher is made before asking whether the stack runs, so a registration between
            // the question and its answer is still seen. Both paths check m_local, so the adapter
            // is followed only once.
            m_stackWatcher =
                new QDBusServiceWatcher(bluezService, system, QDBusServiceWatcher::WatchForRegistration, this);
            connect(m_stackWatcher, &QDBusServiceWatcher::serviceRegistered, this, [this] {
                if (m_local)
                    return;
                followAdapter();
                setAdapterOn(m_local->isValid() && m_local->hostMode() != QBluetoothLocalDevice::HostPoweredOff);
            });
            const QDBusReply<bool> owner =
                co_await system.interface()->asyncCall(QStringLiteral("NameHasOwner"), bluezService);
            // A failed call counts as the stack not running; the watcher then catches it if it
            // starts later.
            stackRuns = owner.isValid() && owner.value();
        }
        if (stackRuns && !m_local)
            followAdapter();
    }
    // Recomputed and emitted on every call, the first one included, so listeners get a state
    // (false) even when no adapter exists.
    m_adapterOn = m_local && m_local->isValid() && m_local->hostMode() != QBluetoothLocalDevice::HostPoweredOff;
    emit adapterStateChanged(m_adapterOn);
}

void QtBleClient::followAdapter()
{
    // Each host-mode change updates the state and emits it, even when the value is unchanged.
    m_local = std::make_unique<QBluetoothLocalDevice>();
    QObject::connect(m_local.get(), &QBluetoothLocalDevice::hostModeStateChanged, this,
                     [this](QBluetoothLocalDevice::HostMode mode) {
                         setAdapterOn(m_local->isValid() && mode != QBluetoothLocalDevice::HostPoweredOff);
                     });
}

void QtBleClient::setAdapterOn(bool on)
{
    m_adapterOn = on;
    emit adapterStateChanged(on);
}

void QtBleClient::setScanning(bool scanning)
{
    // Emits only on a real change, so finished, canceled and stopScan can all call it without
    // sending repeated signals.
    if (m_scanning == scanning)
        return;
    m_scanning = scanning;
    emit scanningChanged(scanning);
}

QCoro::Task<> QtBleClient::startScan(std::chrono::milliseconds duration)
{
    if (!m_adapterOn)
        throw BleClientException(QStringLiteral("Bluetooth adapter is not available"));
    // The agent and its connections are made once and reused by later scans.
    if (!m_agent) {
        m_agent = std::make_unique<QBluetoothDeviceDiscoveryAgent>();
        QObject::connect(m_agent.get(), &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, this,
                         &QtBleClient::onDeviceFound);
        // deviceUpdated carries more arguments than onDeviceFound takes, hence the lambda.
        QObject::connect(m_agent.get(), &QBluetoothDeviceDiscoveryAgent::deviceUpdated, this,
                         [this](const QBluetoothDeviceInfo &info) { onDeviceFound(info); });
        QObject::connect(m_agent.get(), &QBluetoothDeviceDiscoveryAgent::finished, this,
                         [this] { setScanning(false); });
        QObject::connect(m_agent.get(), &QBluetoothDeviceDiscoveryAgent::canceled, this,
                         [this] { setScanning(false); });
        QObject::connect(m_agent.get(), &QBluetoothDeviceDiscoveryAgent::errorOccurred, this, [this] {
            emit scanFailed(m_agent->errorString());
            setScanning(false);
        });
    }
    // A new scan restarts the agent and begins from an empty list, so earlier results vanish from
    // the next emitted list.
    if (m_agent->isActive())
        m_agent->stop();
    m_found.clear();
    // The duration in milliseconds becomes the agent's LE discovery time-out (for example, 10 s
    // gives 10000), after which finished ends the scan.
    m_agent->setLowEnergyDiscoveryTimeout(static_cast<int>(duration.count()));
    // Marked as scanning before start, so an error raised during start still leaves the state
    // false.
    setScanning(true);
    m_agent->start(QBluetoothDeviceDiscoveryAgent::LowEnergyMethod);
    co_return;
}

QCoro::Task<> QtBleClient::stopScan()
{
    // The agent is stopped only if active, but the scanning state is cleared in any case.
    if (m_agent && m_agent->isActive())
        m_agent->stop();
    setScanning(false);
    co_return;
}

void QtBleClient::onDeviceFound(const QBluetoothDeviceInfo &info)
{
    // Devices without LE support are ignored.
    if (!(info.coreConfigurations() & QBluetoothDeviceInfo::LowEnergyCoreConfiguration))
        return;
    const QString id = remoteIdOf(info);
    // A device seen again replaces its entry in place, which keeps discovery order; the whole list
    // is then emitted, not just the change.
    auto it = std::find_if(m_found.begin(), m_found.end(),
                           [&id](const QBluetoothDeviceInfo &known) { return remoteIdOf(known) == id; });
    if (it == m_found.end())
        m_found.append(info);
    else
        *it = info;
    QList<BleScanResult> results;
    results.reserve(m_found.size());
    for (const auto &found : std::as_const(m_found))
        results.append({remoteIdOf(found), found.name(), found.name()});
    emit scanResultsChanged(results);
}

QtBleClient::Device &QtBleClient::deviceFor(const QString &deviceId)
{
    // An entry is made on first use and kept until forget, so a second call returns the same
    // device and controller.
    auto &slot = m_devices[deviceId];
    if (slot)
        return *slot;
    slot = std::make_unique<Device>();
    QBluetoothDeviceInfo info;
    // There is no break, so if several found entries share the id, the last one wins.
    for (const auto &found : std::as_const(m_found)) {
        if (remoteIdOf(found) == deviceId)
            info = found;
    }
    // A device missing from the scan is built from the id read as an address and marked as LE, so
    // a known address can connect without a scan.
    if (!info.isValid()) {
        info = QBluetoothDeviceInfo(QBluetoothAddress(deviceId), QString(), 0);
        info.setCoreConfigurations(QBluetoothDeviceInfo::LowEnergyCoreConfiguration);
    }
    slot->controller.reset(QLowEnergyController::createCentral(info));
    // Looked up by id rather than by device pointer, so once forget has taken the device out of
    // the map the lookup misses and only the signal goes out.
    QObject::connect(slot->controller.get(), &QLowEnergyController::disconnected, this, [this, deviceId] {
        if (auto it = m_devices.find(deviceId); it != m_devices.end()) {
            it->second->services.clear();
            it->second->info.clear();
            it->second->discovered = false;
        }
        emit deviceDisconnected(deviceId);
    });
    return *slot;
}

QtBleClient::Device &QtBleClient::connectedDevice(const QString &deviceId)
{
    const auto it = m_devices.find(deviceId);
    // Any state other than unconnected or connecting counts as connected, including discovering
    // and discovered.
    if (it == m_devices.end() || it->second->controller->state() == QLowEnergyController::UnconnectedState ||
        it->second->controller->state() == QLowEnergyController::ConnectingState)
        throw BleClientException(QStringLiteral("Device is not connected"));
    return *it->second;
}

QCoro::Task<> QtBleClient::connectDevice(QString deviceId, std::chrono::milliseconds timeout)
{
    if (!m_adapterOn)
        throw BleClientException(QStringLiteral("Bluetooth adapter is not available"));
    QLowEnergyController *controller = deviceFor(deviceId).controller.get();
    const auto state = controller->state();
    // Already linked: there is nothing to do and no time-out applies.
    if (state == QLowEnergyController::ConnectedState || state == QLowEnergyController::DiscoveringState ||
        state == QLowEnergyController::DiscoveredState)
        co_return;

    RequestWait wait;
    QObject::connect(controller, &QLowEnergyController::connected, wait.context(), [&wait] { wait.succeed(); });
    QObject::connect(
        controller, &QLowEnergyController::errorOccurred, wait.context(),
        [&wait, controller](QLowEnergyController::Error error) { failFromController(wait, controller, error); });
    controller->connectToDevice();
    // On any failure, time-out included, the attempt is abandoned before the error is rethrown.
    // For example, a 10000 ms time-out throws "Connection timeout: no answer within 10000 ms".
    try {
        co_await wait.result(timeout,
                             QStringLiteral("Connection timeout: no answer within %1 ms").arg(timeout.count()));
    } catch (...) {
        controller->disconnectFromDevice();
        throw;
    }
}

QCoro::Task<> QtBleClient::disconnectDevice(QString deviceId)
{
    const auto it = m_devices.find(deviceId);
    if (it == m_devices.end())
        co_return;
    QLowEnergyController *controller = it->second->controller.get();
    if (controller->state() != QLowEnergyController::UnconnectedState) {
        RequestWait wait;
        QObject::connect(controller, &QLowEnergyController::disconnected, wait.context(), [&wait] { wait.succeed(); });
        controller->disconnectFromDevice();
        // The controller may already be unconnected when disconnectFromDevice returns, and waiting
        // then could only time out.
        if (controller->state() != QLowEnergyController::UnconnectedState) {
            try {
                co_await wait.result(disconnectTimeout, QStringLiteral("Disconnect timeout"));
            } catch (const BleException &) {
                // The link is dropped below whatever the device says.
            }
        }
    }
    forget(deviceId);
}

void QtBleClient::forget(const QString &deviceId)
{
    const auto it = m_devices.find(deviceId);
    if (it == m_devices.end())
        return;
    // The device is taken out of the map first, so lookups during teardown, such as the
    // disconnected handler's, no longer find it; the services are destroyed before the controller.
    std::unique_ptr<Device> device = std::move(it->second);
    m_devices.erase(it);
    device->services.clear();
    // The controller may be inside one of its own signals.
    device->controller.release()->deleteLater();
}

QCoro::Task<QList<BleServiceInfo>> QtBleClient::discoverServices(QString deviceId)
{
    Device *device = &connectedDevice(deviceId);
    // Copies: QCoro moves from an lvalue handed to co_return, and the device keeps its list.
    if (device->discovered)
        co_return QList<BleServiceInfo>(device->info);
    QLowEnergyController *controller = device->controller.get();
    // Controller-level discovery is skipped if an earlier attempt already finished it, for example
    // when a later per-service step failed.
    if (controller->state() != QLowEnergyController::DiscoveredState) {
        RequestWait wait;
        QObject::connect(controller, &QLowEnergyController::discoveryFinished, wait.context(),
                         [&wait] { wait.succeed(); });
        QObject::connect(
            controller, &QLowEnergyController::errorOccurred, wait.context(),
            [&wait, controller](QLowEnergyController::Error error) { failFromController(wait, controller, error); });
        QObject::connect(controller, &QLowEnergyController::disconnected, wait.context(),
                         [&wait] { wait.failLink(QStringLiteral("Device disconnected")); });
        controller->discoverServices();
        co_await wait.result(requestTimeout, QStringLiteral("Service discovery timeout"));
    }

    // Looked up again after each await, because a disconnect or forget in the meantime would leave
    // the old pointer stale, and connectedDevice then throws. The lists are rebuilt from scratch,
    // so a half-finished earlier attempt leaves nothing behind.
    device = &connectedDevice(deviceId);
    device->services.clear();
    device->info.clear();
    for (const QBluetoothUuid &uuid : controller->services()) {
        std::unique_ptr<QLowEnergyService> service(controller->createServiceObject(uuid));
        // Services that Qt makes no object for are left out of the result.
        if (!service)
            continue;
        QLowEnergyService *raw = service.get();
        if (raw->state() != QLowEnergyService::RemoteServiceDiscovered) {
            RequestWait wait;
            QObject::connect(raw, &QLowEnergyService::stateChanged, wait.context(),
                             [&wait](QLowEnergyService::ServiceState state) {
                                 if (state == QLowEnergyService::RemoteServiceDiscovered)
                                     wait.succeed();
                             });
            watchService(wait, raw, controller);
            raw->discoverDetails();
            co_await wait.result(requestTimeout, QStringLiteral("Service discovery timeout"));
            device = &connectedDevice(deviceId);
        }
        // This service's notifications are re-emitted as valueReceived with the device id; the
        // connection ends when the service object is destroyed on disconnect or forget.
        QObject::connect(
            raw, &QLowEnergyService::characteristicChanged, this,
            [this, deviceId, raw](const QLowEnergyCharacteristic &characteristic, const QByteArray &value) {
                emit valueReceived(deviceId, raw->serviceUuid(), characteristic.uuid(), value);
            });
        BleServiceInfo info{uuid, {}};
        for (const QLowEnergyCharacteristic &characteristic : raw->characteristics())
            info.characteristics.append(characteristic.uuid());
        device->info.append(info);
        device->services.push_back(std::move(service));
    }
    // Later calls return the cached list until the link drops and clears the flag.
    device->discovered = true;
    co_return QList<BleServiceInfo>(device->info);
}

QList<BleServiceInfo> QtBleClient::discoveredServices(const QString &deviceId) const
{
    const auto it = m_devices.find(deviceId);
    // Returns a copy, empty for an unknown device, and needs no connection.
    return it == m_devices.end() ? QList<BleServiceInfo>{} : it->second->info;
}

QtBleClient::Target QtBleClient::targetFor(const QString &deviceId, const QBluetoothUuid &service,
                                           const QBluetoothUuid &characteristic)
{
    Device &device = connectedDevice(deviceId);
    // Only the first service with the UUID is searched: if it lacks the characteristic, the loop
    // stops and the call throws.
    for (const auto &gatt : device.services) {
        if (gatt->serviceUuid() != service)
            continue;
        const QLowEnergyCharacteristic found = gatt->characteristic(characteristic);
        if (!found.isValid())
            break;
        return {gatt.get(), found, device.controller.get()};
    }
    throw BleClientException(QStringLiteral("Characteristic not discovered"));
}

QCoro::Task<QByteArray> QtBleClient::read(QString deviceId, QBluetoothUuid service, QBluetoothUuid characteristic)
{
    const Target target = targetFor(deviceId, service, characteristic);
    QLowEnergyService *gatt = target.service;
    RequestWait wait;
    // The service signals reads of any characteristic, so only the requested UUID completes the
    // wait.
    QObject::connect(gatt, &QLowEnergyService::characteristicRead, wait.context(),
                     [&wait, characteristic](const QLowEnergyCharacteristic &read, const QByteArray &value) {
                         if (read.uuid() == characteristic)
                             wait.succeed(value);
                     });
    watchService(wait, gatt, target.controller);
    gatt->readCharacteristic(target.characteristic);
    co_return co_await wait.result(requestTimeout, QStringLiteral("Read timeout"));
}

QCoro::Task<> QtBleClient::write(QString deviceId, QBluetoothUuid service, QBluetoothUuid characteristic,
                                 QByteArray value)
{
    const Target target = targetFor(deviceId, service, characteristic);
    QLowEnergyService *gatt = target.service;
    RequestWait wait;
    QObject::connect(gatt, &QLowEnergyService::characteristicWritten, wait.context(),
                     [&wait, characteristic](const QLowEnergyCharacteristic &written, const QByteArray &) {
                         if (written.uuid() == characteristic)
                             wait.succeed();
                     });
    watchService(wait, gatt, target.controller);
    // Written with a response, so characteristicWritten confirms that the device accepted the
    // value.
    gatt->writeCharacteristic(target.characteristic, value, QLowEnergyService::WriteWithResponse);
    co_await wait.result(requestTimeout, QStringLiteral("Write timeout"));
}

QCoro::Task<> QtBleClient::setNotifyValue(QString deviceId, QBluetoothUuid service, QBluetoothUuid characteristic,
                                          bool enabled)
{
    const Target target = targetFor(deviceId, service, characteristic);
    QLowEnergyService *gatt = target.service;
    // Notifications are switched through the client characteristic configuration descriptor, so a
    // characteristic without one cannot notify.
    const QLowEnergyDescriptor configuration = target.characteristic.clientCharacteristicConfiguration();
    if (!configuration.isValid())
        throw BleClientException(QStringLiteral("The characteristic does not notify"));
    RequestWait wait;
    QObject::connect(gatt, &QLowEnergyService::descriptorWritten, wait.context(),
                     [&wait, configuration](const QLowEnergyDescriptor &written, const QByteArray &) {
                         if (written == configuration)
                             wait.succeed();
                     });
    watchService(wait, gatt, target.controller);
    // Enabling writes the notification value, not the indication value.
    gatt->writeDescriptor(configuration, enabled ? QLowEnergyCharacteristic::CCCDEnableNotification
                                                 : QLowEnergyCharacteristic::CCCDDisable);
    co_await wait.result(requestTimeout, QStringLiteral("Notification set-up timeout"));
}

} // namespace kelvora
