// Importing a receiver memory, with its password and status bytes.

#include "core/enums/role.h"
#include "core/exceptions/failures/bluetooth_failures.h"
#include "core/exceptions/warnings/memory_warnings.h"
#include "core/platform/screen_wake_lock.h"
#include "features/memory_configuration/bloc/memory_orchestrator_support.h"
#include "features/memory_configuration/exceptions/failures/remote_failures.h"
#include "features/memory_configuration/utils/memory_codec.h"
#include "features/memory_configuration/utils/memory_slot_record.h"
#include "models/mqtt/requests/get_eeprom_rc_mqtt_request.h"
#include "models/mqtt/requests/get_rc_password_mqtt_request.h"
#include "models/mqtt/requests/read_eeprom_rc_mqtt_request.h"
#include "services/bluetooth/bluetooth_exchange.h"
#include "services/bluetooth_service.h"
#include "services/mqtt_service.h"
#include "services/user_service.h"

namespace kelvora {

using namespace memory_orchestrator;
using Type = BluetoothCharacteristicType;

namespace {
// A reply cut short, or one that names another slot (a repeated or shifted
// reply), is no empty slot: read as one, a remote would be left out of the
// memory and erased from the receiver by the next write. Nine zero bytes are
// a slot never written, whichever slot was asked: they name none. Nine 0xFF
// bytes name slot 65535 and fail: a read that floats high looks the same.
void requireWholeSlots(const QList<QByteArray> &records)
{
    // A record's position in the list is the slot it answered, so position 3 must carry slot index
    // 3.
    for (qsizetype slot = 0; slot < records.size(); ++slot) {
        const QByteArray &record = records.at(slot);
        // Checked first so that fromBytes below never sees fewer than MemorySlotRecord::size
        // bytes.
        if (record.size() < MemorySlotRecord::size) {
            throw InvalidRemoteDataFailure(QStringLiteral("Memory slot %1 arrived with %2 bytes, not %3")
                                               .arg(slot)
                                               .arg(record.size())
                                               .arg(MemorySlotRecord::size));
        }
        const int index = MemorySlotRecord::fromBytes(record).slotIndex;
        // A never-written record passes at any position because its index names no slot.
        if (index != slot && !MemorySlotRecord::isNeverWritten(record)) {
            throw InvalidRemoteDataFailure(
                QStringLiteral("Memory slot %1 arrived with the record of slot %2").arg(slot).arg(index));
        }
    }
}
} // namespace

// Over Bluetooth this reads the eeType characteristic with a one-off read, not on an exchange;
// over the relay it sends one GetEepromRc command and returns that reply's data.
QCoro::Task<QByteArray> MemoryConfigurationOrchestratorBloc::readStatusBytes(Services services, ConnectionType path,
                                                                             QString deviceId)
{
    if (path == ConnectionType::bluetooth)
        co_return co_await services.bluetooth->readCharacteristic(deviceId, Type::eeType);
    GetEepromRcMqttResponse reply = co_await services.mqtt->sendCommand(GetEepromRcMqttRequest(deviceId));
    co_return std::move(reply.data);
}

// Step one of an import: reset the counters, then read the status bytes to learn whether the
// memory is locked. The work continues through a new event, not inside this handler.
QCoro::Task<> MemoryConfigurationOrchestratorBloc::onPrepareMemoryImport()
{
    Self self(this);
    update([](State &s) {
        s.importMemoryStatus = ImportMemoryStatus::inProgress;
        s.importMemoryProgress = 0;
        s.importMemoryTotal = 0;
        s.requestPasswordStatus = RequestPasswordStatus::initial;
    });
    // The connection type and device id are taken from the state at the moment the event is
    // handled.
    co_await attempt(self, prepareImport(self, m_services, state().connectionType, state().deviceId),
                     [](State &s) { s.importMemoryStatus = ImportMemoryStatus::failure; });
}

QCoro::Task<> MemoryConfigurationOrchestratorBloc::prepareImport(Self self, Services services, ConnectionType path,
                                                                 QString deviceId)
{
    const QByteArray status = co_await readStatusBytes(services, path, std::move(deviceId));
    // The codec's isV6Plus check on the status bytes decides the branch below: true sends a
    // password request first, false starts the import directly.
    const bool locked = services.memoryCodec->isV6Plus(status);
    // If the bloc has closed during the read, no follow-up event is queued.
    if (!self)
        co_return;
    if (locked)
        self->add(RequestPasswordForLockedMemory{});
    else
        self->add(StartMemoryImportOperation{});
}

// The screen wake lock is held for the whole read. attempt() turns a failure into false instead of
// throwing, so the disable at the end runs after both success and failure.
QCoro::Task<> MemoryConfigurationOrchestratorBloc::onStartMemoryImport()
{
    Self self(this);
    co_await ScreenWakeLock::instance().enable();
    if (!self)
        co_return;
    update([](State &s) {
        s.importMemoryStatus = ImportMemoryStatus::inProgress;
        s.importMemoryProgress = 0;
        s.importMemoryTotal = 0;
        s.requestPasswordStatus = RequestPasswordStatus::initial;
        // The screen has compared the user's entry with it by now.
        s.retrievedPassword.reset();
    });
    co_await attempt(self,
                     importMemory(self, m_services, state().connectionType, state().deviceId, m_timings.slotAckTimeout),
                     [](State &s) { s.importMemoryStatus = ImportMemoryStatus::failure; });
    co_await ScreenWakeLock::instance().disable();
}

// Reads every slot over the chosen path, then merges the decoded remotes into the current
// foundRemotes.
QCoro::Task<> MemoryConfigurationOrchestratorBloc::importMemory(Self self, Services services, ConnectionType path,
                                                                QString deviceId, std::chrono::milliseconds ackTimeout)
{
    QList<QByteArray> records;
    if (path == ConnectionType::bluetooth)
        records = co_await readMemoryOverBluetooth(self, services, deviceId, ackTimeout);
    else
        records = co_await readMemoryOverRelay(self, services, deviceId);
    if (!self)
        co_return;
    // foundRemotes is read only after the slow read has finished, so remotes learned meanwhile are
    // part of the merge.
    QList<Remote> remotes = co_await decodeImported(services, self->state().foundRemotes, records);
    if (!self)
        co_return;
    // Two separate emits: listeners see the new list before the status turns to success.
    self->update([&remotes](State &s) { s.foundRemotes = std::move(remotes); });
    self->update([](State &s) { s.importMemoryStatus = ImportMemoryStatus::success; });
}

// Uses one exchange for the whole read. The size comes from eeType on that exchange, one
// getRemoteIndex request is queued per slot, and each reply moves the progress counter to its
// index plus one.
QCoro::Task<QList<QByteArray>>
MemoryConfigurationOrchestratorBloc::readMemoryOverBluetooth(Self self, Services services, QString deviceId,
                                                             std::chrono::milliseconds ackTimeout)
{
    BluetoothExchange exchange = co_await services.bluetooth->openExchange(deviceId);
    const int total = services.memoryCodec->parseSize(co_await exchange.readCharacteristic(Type::eeType));
    if (self) {
        self->update([total](State &s) {
            s.importMemoryTotal = total;
            s.importMemoryProgress = 0;
        });
    }
    auto run = std::make_shared<SlotRun>();
    for (int slot = 0; slot < total; ++slot)
        run->requests.append(services.remoteCodec->getRemoteIndex(slot));
    run->onReply = [self](qsizetype index, const QByteArray &) {
        if (self)
            self->update([index](State &s) { s.importMemoryProgress = static_cast<int>(index) + 1; });
    };
    // With a size of zero nothing is sent, and run->replies stays empty.
    if (total > 0)
        co_await exchange.writeNotifySemaphore(BleUtils::Operation(sendingAll(run)), Type::eeRead, ackTimeout);
    // The exchange is closed before the replies are checked, so a check that throws below does so
    // after the connection is given back.
    co_await exchange.close();
    requireWholeSlots(run->replies);
    // Only the Bluetooth path raises this warning. It goes through attempt() like any failure and
    // marks the import as failed.
    if (services.memoryCodec->isEmpty(run->replies))
        throw EmptyMemoryWarning(QStringLiteral("Memory is empty"));
    co_return std::move(run->replies);
}

// Sends one relay command per slot, one after another. For a size of 3 it asks for slots 0, 1 and
// 2, and progress goes 1, 2, 3.
QCoro::Task<QList<QByteArray>> MemoryConfigurationOrchestratorBloc::readMemoryOverRelay(Self self, Services services,
                                                                                        QString deviceId)
{
    MqttService &relay = *services.mqtt;
    const GetEepromRcMqttResponse status = co_await relay.sendCommand(GetEepromRcMqttRequest(deviceId));
    const int total = services.memoryCodec->parseSize(status.data);
    if (self) {
        self->update([total](State &s) {
            s.importMemoryTotal = total;
            s.importMemoryProgress = 0;
        });
    }
    QList<QByteArray> records;
    for (int slot = 0; slot < total; ++slot) {
        const ReadEepromRcMqttResponse reply =
            co_await relay.sendCommand(ReadEepromRcMqttRequest{.id = deviceId, .slot = slot});
        records.append(reply.data);
        if (self)
            self->update([slot](State &s) { s.importMemoryProgress = slot + 1; });
    }
    requireWholeSlots(records);
    co_return records;
}

// Returns the found remotes followed by each newly decoded one, skipping any already in the list
// by Remote equality. Records the codec calls empty data are skipped without a log line.
QCoro::Task<QList<Remote>> MemoryConfigurationOrchestratorBloc::decodeImported(Services services, QList<Remote> found,
                                                                               QList<QByteArray> records)
{
    const RemoteCodec &codec = *services.remoteCodec;
    QList<Remote> set;
    const auto addOnce = [&set](const Remote &remote) {
        if (!set.contains(remote))
            set.append(remote);
    };
    for (const Remote &remote : found)
        addOnce(remote);
    int undecodable = 0;
    for (const QByteArray &record : records) {
        std::optional<Remote> remote;
        QString failure;
        bool empty = false;
        QCoro::Task<Remote> decoding =
            decodeRemote(services, record, {.hasSlotIndex = true, .keepRecordChannel = true});
        try {
            // isEmptyData sits inside the try. If it throws, empty stays false and no remote is
            // set, so the slot is counted as undecodable.
            empty = codec.isEmptyData(record);
            if (!empty)
                remote = co_await std::move(decoding);
        } catch (const CustomException &error) {
            failure = error.message();
        } catch (const std::exception &error) {
            failure = QString::fromUtf8(error.what());
        }
        if (remote) {
            addOnce(*remote);
        } else if (!empty) {
            // One line per import, not per slot; the record holds a code.
            ++undecodable;
            // Only the first failure's message is logged. With three bad slots, one line shows the
            // first message and a second line reports the count of 3.
            if (undecodable == 1)
                qCWarning(lcMemoryConfiguration).noquote() << "A memory slot could not be read:" << failure;
        }
    }
    if (undecodable > 1)
        qCWarning(lcMemoryConfiguration) << undecodable << "memory slots could not be read";
    co_return set;
}

// Administrators, and boards reported as not connected, get an empty string without any read.
// Otherwise the password is parsed from the eePassword characteristic or from the relay reply.
QCoro::Task<QString> MemoryConfigurationOrchestratorBloc::readPassword(Services services, ConnectionType path,
                                                                       QString deviceId, bool isConnected)
{
    const User user = co_await services.users->findMe();
    if (user.role == Role::administrator || !isConnected)
        co_return QString();
    const MemoryCodec &codec = *services.memoryCodec;
    std::optional<QString> password;
    if (path == ConnectionType::bluetooth) {
        password = codec.parsePassword(co_await services.bluetooth->readCharacteristic(deviceId, Type::eePassword));
    } else {
        const GetRcPasswordMqttResponse reply = co_await services.mqtt->sendCommand(GetRcPasswordMqttRequest(deviceId));
        QList<int> units;
        // The relay returns a string; its UTF-16 code units are handed to the same parser as a
        // list of integers.
        for (const QChar unit : reply.password)
            units.append(unit.unicode());
        password = codec.parsePassword(units);
    }
    // When the codec finds no password, the result is an empty string rather than a failure.
    co_return password.value_or(QString());
}

// Reads the password for a locked memory, to be compared by the screen; storeResult fills
// `password` only when the read succeeds.
QCoro::Task<> MemoryConfigurationOrchestratorBloc::onRequestPassword()
{
    Self self(this);
    update([](State &s) { s.requestPasswordStatus = RequestPasswordStatus::inProgress; });
    std::optional<QString> password;
    co_await attempt(
        self,
        storeResult(readPassword(m_services, state().connectionType, state().deviceId, state().isConnected), &password),
        [](State &s) {
            s.requestPasswordStatus = RequestPasswordStatus::failure;
            // An import waiting for the password ends with it.
            if (s.importMemoryStatus == ImportMemoryStatus::inProgress)
                s.importMemoryStatus = ImportMemoryStatus::failure;
        });
    // `password` is empty only when the read failed. An administrator gets a present but empty
    // string and still reaches success.
    if (!self || !password)
        co_return;
    update([&password](State &s) {
        s.requestPasswordStatus = RequestPasswordStatus::success;
        s.retrievedPassword = std::move(password);
    });
}

namespace {
// The memory size and the attached flag, both derived from one status read.
struct StatusRead {
    int size = 0;
    bool attached = false;
};

QCoro::Task<> readStatusInto(QCoro::Task<QByteArray> reading, std::shared_ptr<const MemoryCodec> codec,
                             std::optional<StatusRead> *into)
{
    const QByteArray status = co_await std::move(reading);
    if (status.isEmpty())
        throw BluetoothOperationFailure(QStringLiteral("Failed to read eeType characteristic."));
    const auto byte = [&status](int i) { return static_cast<quint8>(status.at(i)); };
    // The flag is set when byte 0 is nonzero and byte 1 is zero, or when byte 1 is 1. Examples: 05
    // 00 and 00 01 give true; 00 00 and 05 02 give false.
    into->emplace(StatusRead{codec->parseSize(status), (byte(0) != 0 && byte(1) == 0) || byte(1) == 1});
}
} // namespace

// Reads the status bytes over the current path; on success it stores the size and replaces
// isConnected with the attached flag.
QCoro::Task<> MemoryConfigurationOrchestratorBloc::onFetchEeType()
{
    Self self(this);
    update([](State &s) { s.fetchEeTypeStatus = FetchEeTypeStatus::inProgress; });
    std::optional<StatusRead> status;
    co_await attempt(self,
                     readStatusInto(readStatusBytes(m_services, state().connectionType, state().deviceId),
                                    m_services.memoryCodec, &status),
                     [](State &s) { s.fetchEeTypeStatus = FetchEeTypeStatus::failure; });
    if (!self || !status)
        co_return;
    update([&status](State &s) {
        s.fetchEeTypeStatus = FetchEeTypeStatus::success;
        s.eeTypeValue = status->size;
        s.isConnected = status->attached;
    });
}

} // namespace kelvora
