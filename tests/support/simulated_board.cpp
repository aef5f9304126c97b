/*
 * Simulates a board's radio module behind the BleClient interface, so tests can drive the device
 * link without hardware. Connect, disconnect, discover, read, write and notify requests each take
 * the m_turn lock, so only one is served at a time. Each such request is then written to the
 * journal, takes the next queued fault for its kind, waits out the round trip with travel() and
 * checks the connection again before it takes effect. Losing the link clears the connection,
 * discovery and notification state together. Writes answer through handlers or the stored values,
 * and the next queued AckMode decides when those answers go out as notifications.
 */
#include "support/simulated_board.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QTimer>

namespace kelvora::test {

namespace {
using namespace std::chrono_literals;

// A value outside the listed ones gives the empty name.
const char *opName(SimOp op)
{
    switch (op) {
    case SimOp::scanStart:
        return "scanStart";
    case SimOp::scanStop:
        return "scanStop";
    case SimOp::connect:
        return "connect";
    case SimOp::discover:
        return "discover";
    case SimOp::read:
        return "read";
    case SimOp::write:
        return "write";
    case SimOp::notifyOn:
        return "notifyOn";
    case SimOp::notifyOff:
        return "notifyOff";
    case SimOp::disconnect:
        return "disconnect";
    case SimOp::linkLost:
        return "linkLost";
    }
    return "";
}

} // namespace

// Only writes add the byte count; reads and notify changes show the characteristic name, and
// connect, scan and link entries show the op name alone.
QString SimulatedBoard::Entry::text() const
{
    QString line = QLatin1String(opName(op));
    if (!characteristic.isEmpty())
        line += QLatin1Char(' ') + characteristic;
    if (op == SimOp::write)
        line += QLatin1Char(' ') + QString::number(value.size());
    return line;
}

SimulatedBoard::SimulatedBoard(QString deviceId, QObject *parent) : BleClient(parent), m_deviceId(std::move(deviceId))
{
}

SimulatedBoard::~SimulatedBoard() = default;

// The timer always goes through the event loop, even for a zero duration, so other coroutines and
// signals run before the request finishes.
QCoro::Task<> SimulatedBoard::travel(std::chrono::milliseconds duration)
{
    // Never completes at once, as no real request does.
    QElapsedTimer clock;
    clock.start();
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    timer.start(duration);
    co_await timer;
    // Adds the time that really passed, which can exceed the requested duration, so radioTime()
    // reflects the platform timers rather than the nominal round trips.
    m_radioTime += std::chrono::nanoseconds(clock.nsecsElapsed());
}

// Emits on every call, even when the state does not change; startScan refuses while the adapter is
// off.
void SimulatedBoard::setAdapterOn(bool on)
{
    m_adapterOn = on;
    emit adapterStateChanged(on);
}

// Each call appends, and throwIfFaulty takes faults first in, first out; for example
// failNext(SimOp::read, SimFault::link(...), 2) makes the next two reads throw BleException. A
// count of zero or less adds nothing.
void SimulatedBoard::failNext(SimOp op, SimFault fault, int times)
{
    for (int i = 0; i < times; ++i)
        m_faults[op].push_back(fault);
}

// One mode is used up by each write that gets past the connection and drop checks; when the queue
// is empty, writes use AckMode::normal.
void SimulatedBoard::queueAckModes(AckMode mode, int count)
{
    for (int i = 0; i < count; ++i)
        m_ackModes.push_back(mode);
}

QStringList SimulatedBoard::journalText() const
{
    QStringList lines;
    for (const Entry &entry : m_journal)
        lines.append(entry.text());
    return lines;
}

void SimulatedBoard::record(SimOp op, std::optional<BluetoothCharacteristicType> type, QByteArray value)
{
    m_journal.append({op, type ? enumName(*type) : QString(), std::move(value)});
}

// Runs before the turn is taken, so an unknown device fails at once and leaves no journal entry.
void SimulatedBoard::requireDevice(const QString &deviceId) const
{
    if (deviceId != m_deviceId)
        throw BleException(QStringLiteral("Device not found: ") + deviceId);
}

void SimulatedBoard::requireConnected() const
{
    if (!m_connected)
        throw BleClientException(QStringLiteral("Device is not connected"));
}

// operator[] creates an empty queue the first time an op is looked up. The fault is removed before
// it is thrown, so each queued fault fires exactly once.
void SimulatedBoard::throwIfFaulty(SimOp op)
{
    auto &faults = m_faults[op];
    if (faults.empty())
        return;
    const SimFault fault = faults.front();
    faults.pop_front();
    if (fault.kind == SimFault::Kind::link)
        throw BleException(fault.text);
    throw BleClientException(fault.text);
}

// Both UUIDs must match. A known characteristic UUID asked for under the wrong service throws, and
// because callers resolve the characteristic before taking the turn, it leaves no journal entry.
BluetoothCharacteristicType SimulatedBoard::characteristicFor(const QBluetoothUuid &service,
                                                              const QBluetoothUuid &characteristic) const
{
    for (const BluetoothCharacteristicType type : allBluetoothCharacteristicTypes()) {
        const BluetoothCharacteristic &info = bluetoothCharacteristic(type);
        if (QBluetoothUuid(info.uuid) == characteristic &&
            QBluetoothUuid(bluetoothServiceUuid(info.service)) == service)
            return type;
    }
    throw BleClientException(QStringLiteral("No such characteristic on the board"));
}

// Emits scanningChanged only on a real change, so the timed stop after a stopScan stays silent.
void SimulatedBoard::setScanning(bool scanning)
{
    if (m_scanning == scanning)
        return;
    m_scanning = scanning;
    emit scanningChanged(scanning);
}

QCoro::Task<> SimulatedBoard::initialize()
{
    emit adapterStateChanged(m_adapterOn);
    co_return;
}

// Scanning bypasses m_turn and fault injection. The single result arrives one round trip later,
// and only if the scan is still running by then.
QCoro::Task<> SimulatedBoard::startScan(std::chrono::milliseconds duration)
{
    if (!m_adapterOn)
        throw BleClientException(QStringLiteral("Bluetooth adapter is not available"));
    record(SimOp::scanStart);
    setScanning(true);
    const QList<BleScanResult> results{{m_deviceId, m_advertisedName, m_platformName}};
    QTimer::singleShot(m_roundTrip, this, [this, results] {
        if (m_scanning)
            emit scanResultsChanged(results);
    });
    QTimer::singleShot(duration, this, [this] { setScanning(false); });
    co_return;
}

QCoro::Task<> SimulatedBoard::stopScan()
{
    record(SimOp::scanStop);
    setScanning(false);
    co_return;
}

// A failed connect still appears in the journal because it is recorded before the fault is taken.
// If the board is already connected the call returns without waiting. For example, with a 300 ms
// connect delay and a 200 ms timeout, it waits 200 ms and then throws.
QCoro::Task<> SimulatedBoard::connectDevice(QString deviceId, std::chrono::milliseconds timeout)
{
    requireDevice(deviceId);
    auto turn = co_await m_turn.lock();
    record(SimOp::connect);
    throwIfFaulty(SimOp::connect);
    if (m_connected)
        co_return;
    const auto delay = std::max(m_connectDelay, m_roundTrip);
    if (delay > timeout) {
        co_await travel(timeout);
        throw BleException(QStringLiteral("Connection timeout after %1 ms").arg(timeout.count()));
    }
    co_await travel(delay);
    m_connected = true;
}

// Disconnecting an unconnected board still records the request and waits the round trip, but emits
// nothing.
QCoro::Task<> SimulatedBoard::disconnectDevice(QString deviceId)
{
    requireDevice(deviceId);
    auto turn = co_await m_turn.lock();
    record(SimOp::disconnect);
    throwIfFaulty(SimOp::disconnect);
    co_await travel(m_roundTrip);
    if (m_connected)
        loseLink();
}

// Does not wait for the turn, so it can cut a request in the middle of its round trip; that
// request then fails its connection check afterwards. The drop is recorded even when no link is
// up.
void SimulatedBoard::dropLink()
{
    record(SimOp::linkLost);
    if (m_connected)
        loseLink();
}

// After a reconnect, the services must be discovered and the notifications turned on again.
void SimulatedBoard::loseLink()
{
    m_connected = false;
    m_discovered = false;
    m_notifying.clear();
    emit deviceDisconnected(m_deviceId);
}

QCoro::Task<QList<BleServiceInfo>> SimulatedBoard::discoverServices(QString deviceId)
{
    requireDevice(deviceId);
    auto turn = co_await m_turn.lock();
    record(SimOp::discover);
    throwIfFaulty(SimOp::discover);
    requireConnected();
    co_await travel(m_roundTrip);
    // The link can drop during the round trip, so the connection is checked again before discovery
    // counts.
    requireConnected();
    m_discovered = true;
    co_return discoveredServices(deviceId);
}

// Returns every service with its characteristics, but only after a discovery on the current
// connection; until then it returns an empty list.
QList<BleServiceInfo> SimulatedBoard::discoveredServices(const QString &deviceId) const
{
    if (deviceId != m_deviceId || !m_connected || !m_discovered)
        return {};
    QList<BleServiceInfo> services;
    for (const BluetoothServiceType service : allBluetoothServiceTypes()) {
        BleServiceInfo info{QBluetoothUuid(bluetoothServiceUuid(service)), {}};
        for (const BluetoothCharacteristicType type : allBluetoothCharacteristicTypes()) {
            if (bluetoothCharacteristic(type).service == service)
                info.characteristics.append(QBluetoothUuid(bluetoothCharacteristic(type).uuid));
        }
        services.append(info);
    }
    return services;
}

QCoro::Task<QByteArray> SimulatedBoard::read(QString deviceId, QBluetoothUuid service, QBluetoothUuid characteristic)
{
    requireDevice(deviceId);
    const BluetoothCharacteristicType type = characteristicFor(service, characteristic);
    auto turn = co_await m_turn.lock();
    record(SimOp::read, type);
    throwIfFaulty(SimOp::read);
    requireConnected();
    co_await travel(m_roundTrip);
    if (!m_connected)
        throw BleException(QStringLiteral("Device disconnected"));
    // A read handler takes precedence over the stored value; a characteristic with neither reads
    // as an empty array.
    if (const auto handler = m_readHandlers.find(type); handler != m_readHandlers.end())
        co_return handler->second();
    co_return value(type);
}

// A handler replaces the default entirely, so the written value is then not stored and value()
// keeps its old content.
QList<QByteArray> SimulatedBoard::answerWrite(BluetoothCharacteristicType type, const QByteArray &value)
{
    if (const auto handler = m_writeHandlers.find(type); handler != m_writeHandlers.end())
        return handler->second(value);
    m_values[type] = value;
    if (bluetoothCharacteristic(type).supports(BluetoothCharacteristicProperty::notify))
        return {QByteArray(1, '\0')};
    return {};
}

void SimulatedBoard::sendNotifications(BluetoothCharacteristicType type, const QList<QByteArray> &values)
{
    for (const QByteArray &value : values)
        notify(type, value);
}

void SimulatedBoard::notify(BluetoothCharacteristicType type, const QByteArray &value)
{
    // Notifications sent before notifications are enabled, or while disconnected, are dropped, not
    // queued.
    if (!m_connected || !m_notifying.contains(type))
        return;
    const BluetoothCharacteristic &info = bluetoothCharacteristic(type);
    emit valueReceived(m_deviceId, QBluetoothUuid(bluetoothServiceUuid(info.service)), QBluetoothUuid(info.uuid),
                       value);
}

QCoro::Task<> SimulatedBoard::write(QString deviceId, QBluetoothUuid service, QBluetoothUuid characteristic,
                                    QByteArray value)
{
    requireDevice(deviceId);
    const BluetoothCharacteristicType type = characteristicFor(service, characteristic);
    auto turn = co_await m_turn.lock();
    record(SimOp::write, type, value);
    throwIfFaulty(SimOp::write);
    requireConnected();
    // Counted before the drop check, so the write that drops the link is counted too.
    ++m_writeCount;
    // A value of 0 means no drop is set. For example, dropLinkAtWrite(2) lets the next write
    // through (2 becomes 1) and drops the link at the following one (1 becomes 0).
    if (m_dropAtWrite > 0 && --m_dropAtWrite == 0) {
        dropLink();
        throw BleException(QStringLiteral("Device disconnected"));
    }
    const AckMode mode = m_ackModes.empty() ? AckMode::normal : m_ackModes.front();
    if (!m_ackModes.empty())
        m_ackModes.pop_front();
    // The handler runs before the round trip, so the board's state changes even if the link drops
    // while the write travels.
    const QList<QByteArray> answers = answerWrite(type, value);
    if (mode == AckMode::early)
        sendNotifications(type, answers);
    co_await travel(m_roundTrip);
    // The early mode has already sent its answers; in every other mode, a link lost during the
    // round trip means no answers are sent.
    if (!m_connected)
        throw BleException(QStringLiteral("Device disconnected"));
    switch (mode) {
    case AckMode::normal:
        sendNotifications(type, answers);
        break;
    case AckMode::duplicate:
        sendNotifications(type, answers);
        sendNotifications(type, answers);
        break;
    case AckMode::late:
        // Late answers still go through notify(), so they are dropped if the link or the
        // subscription is gone by then.
        QTimer::singleShot(m_ackDelay, this, [this, type, answers] { sendNotifications(type, answers); });
        break;
    case AckMode::early:
    case AckMode::lost:
        break;
    }
}

// A characteristic that cannot notify is rejected before any waiting. The subscription changes
// only after the round trip, and only if the link is still up.
QCoro::Task<> SimulatedBoard::setNotifyValue(QString deviceId, QBluetoothUuid service, QBluetoothUuid characteristic,
                                             bool enabled)
{
    requireDevice(deviceId);
    const BluetoothCharacteristicType type = characteristicFor(service, characteristic);
    auto turn = co_await m_turn.lock();
    record(enabled ? SimOp::notifyOn : SimOp::notifyOff, type);
    throwIfFaulty(enabled ? SimOp::notifyOn : SimOp::notifyOff);
    requireConnected();
    if (!bluetoothCharacteristic(type).supports(BluetoothCharacteristicProperty::notify))
        throw BleClientException(QStringLiteral("The characteristic does not notify"));
    co_await travel(m_roundTrip);
    requireConnected();
    if (enabled)
        m_notifying.insert(type);
    else
        m_notifying.erase(type);
}

} // namespace kelvora::test
