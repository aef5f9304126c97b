// Writing the memory to the board's receiver, then storing it.

#include "core/exceptions/failures/bluetooth_failures.h"
#include "core/exceptions/failures/db_failures.h"
#include "core/exceptions/failures/remote_data_failures.h"
#include "core/platform/screen_wake_lock.h"
#include "features/memory_configuration/bloc/memory_orchestrator_support.h"
#include "features/memory_configuration/exceptions/failures/memory_write_failures.h"
#include "features/memory_configuration/memory_configuration_document.h"
#include "features/memory_configuration/utils/memory_codec.h"
#include "features/memory_configuration/utils/memory_slot_record.h"
#include "models/mqtt/requests/get_rc_password_mqtt_request.h"
#include "models/mqtt/requests/lock_eeprom_rc_mqtt_request.h"
#include "models/mqtt/requests/set_rc_password_mqtt_request.h"
#include "models/mqtt/requests/write_eeprom_rc_mqtt_request.h"
#include "services/bluetooth/bluetooth_exchange.h"
#include "services/bluetooth_service.h"
#include "services/device_write_journal.h"
#include "services/memory_service.h"
#include "services/mqtt_service.h"
#include "services/user_service.h"

namespace kelvora {

using namespace memory_orchestrator;
using Type = BluetoothCharacteristicType;

namespace {
QCoro::Task<std::optional<Memory>> storedNow(MemoryService &memories, qint64 id)
{
    try {
        co_return co_await memories.findOne(id);
    } catch (const DbNotFoundFailure &) {
    }
    co_return std::nullopt;
}
} // namespace

QCoro::Task<> MemoryConfigurationOrchestratorBloc::onSaveMemoryConfiguration(Memory memory,
                                                                             std::optional<QString> password)
{
    Self self(this);
    if (m_saving) {
        qCWarning(lcMemoryConfiguration) << "A save is already running; this one is refused";
        co_return;
    }
    m_saving = true;
    co_await ScreenWakeLock::instance().enable();
    if (!self)
        co_return;
    update([](State &s) {
        s.saveMemoryConfigurationStatus = SaveMemoryConfigurationStatus::inProgress;
        s.writeToMemoryProgress = 0;
        s.retrievedPassword.reset();
    });
    const bool saved = co_await attempt(
        self, saveMemory(self, m_services, state(), std::move(memory), std::move(password), m_timings.slotAckTimeout),
        [](State &s) {
            s.saveMemoryConfigurationStatus = SaveMemoryConfigurationStatus::failure;
            s.writeToMemoryProgress = 0;
        });
    if (self)
        m_saving = false;
    if (self && saved) {
        update([](State &s) {
            s.saveMemoryConfigurationStatus = SaveMemoryConfigurationStatus::success;
            s.writeToMemoryProgress = 0;
        });
    }
    co_await ScreenWakeLock::instance().disable();
}

QCoro::Task<> MemoryConfigurationOrchestratorBloc::saveMemory(Self self, Services services, State board, Memory memory,
                                                              std::optional<QString> password,
                                                              std::chrono::milliseconds ackTimeout)
{
    MemoryService &memories = *services.memories;
    if (!board.isConnected) {
        if (memory.id)
            co_await memories.update(std::move(memory));
        else
            co_await memories.create(std::move(memory));
        co_return;
    }
    const QString account = (co_await services.users->findMe()).email;
    std::optional<Memory> stored;
    if (memory.id)
        stored = co_await storedNow(memories, *memory.id);
    // A memory deleted on another device is not written: the receiver would
    // take it whole and the store then fail, leaving it to be written again.
    if (memory.id && !stored)
        throw MemoryDeletedElsewhereFailure(QStringLiteral("Memory with id %1 is no longer stored").arg(*memory.id));
    const bool lockChanged = services.document->lockChanged();
    // Without a lock choice nothing of the lock is written: the memory keeps
    // the state it is stored with, and a new one is stored open.
    if (!lockChanged)
        memory.isBlocked = stored && stored->isBlocked;
    // A cut write of something else is ended by this one only once the user dropped it.
    const std::optional<KeptMemoryWrite> kept =
        co_await memories.pendingWrite(board.connectionType, board.deviceId, account);
    if (kept && !services.document->holdsKeptWrite() && !(self && self->m_keptHere) &&
        !kept->writtenBy(memory, lockChanged))
        throw KeptWriteInTheWayFailure(QStringLiteral("A write of this receiver that was cut short is kept"));
    // Kept until the database holds it: a write cut short can be written again
    // from it, whatever then ended the process.
    co_await memories.keepPendingWrite(board.connectionType, board.deviceId, account, memory, lockChanged);
    if (self)
        self->m_keptHere = true;
    DeviceWriteJournal::Mark writing =
        DeviceWriteJournal::begin(services.writes.get(), {.kind = DeviceWrite::Kind::memory,
                                                          .connectionType = board.connectionType,
                                                          .deviceId = board.deviceId,
                                                          .name = memory.name,
                                                          .memoryId = memory.id,
                                                          .account = account});
    bool reached = false;
    std::exception_ptr failed;
    try {
        // The board first: a memory the board refused is not stored.
        co_await writeMemory(self, services, board, memory, std::move(password), ackTimeout, &reached);
        co_await memories.storeWritten(board.connectionType, board.deviceId, account, std::move(memory));
    } catch (...) {
        failed = std::current_exception();
    }
    if (!failed) {
        // Written whole and stored: a write of this receiver cut short before is settled.
        if (services.writes)
            services.writes->settleMemoryWrites(board.connectionType, board.deviceId, account);
        co_return; // the record ends here, with the memory in the database
    }
    // The receiver may hold part of it and the database none: the next start
    // tells, and leads to the memory kept for this receiver.
    if (reached)
        writing.leaveUnfinished();
    std::rethrow_exception(failed);
}

namespace {
// Every slot of the memory type: the remotes, then cleared slots.
QList<QByteArray> slotRecords(const RemoteCodec &codec, const Memory &memory)
{
    const QList<Remote> remotes = memory.remotes.value_or(QList<Remote>());
    std::optional<int> defaultOrder;
    std::optional<int> defaultChannel;
    const auto physical =
        std::find_if(remotes.cbegin(), remotes.cend(), [](const Remote &r) { return r.type != RemoteType::virtual_; });
    // Without a physical remote the codec's own defaults stand in.
    if (physical != remotes.cend() && physical->remoteButtons) {
        if (physical->remoteButtons->isEmpty())
            throw InvalidRemoteDataFailure(QStringLiteral("The first physical remote has no button"));
        defaultOrder = physical->remoteButtons->first().order;
        defaultChannel = physical->remoteButtons->first().channel;
    }
    QList<QByteArray> records;
    for (int slot = 0; slot < memory.memoryType.size; ++slot) {
        records.append(slot < remotes.size()
                           ? codec.encodeRemoteData(slot, remotes.at(slot), defaultOrder, defaultChannel)
                           : MemorySlotRecord::cleared(slot));
    }
    return records;
}

// A save succeeds only when the board took every slot: a refused clearing
// leaves a deleted remote able to open the gate.
void requireSlotsAccepted(const QList<bool> &accepted, qsizetype slotCount)
{
    if (accepted.size() < slotCount || accepted.contains(false))
        throw BluetoothOperationFailure(QStringLiteral("Failed to write all remotes to memory."));
}

// The empty password is the cleared form, which reads as none.
bool holdsPassword(const MemoryCodec &codec, const QString &held, const QString &sent)
{
    QList<int> units;
    for (const QChar unit : held)
        units.append(unit.unicode());
    return codec.parsePassword(units) == (sent.isEmpty() ? std::nullopt : std::optional<QString>(sent));
}

struct MemoryWrite {
    QList<QByteArray> records;
    std::function<void(bool accepted)> take;
    QList<bool> accepted;
    // The user chose lock or unlock; "no change" writes neither lock nor password.
    bool lockChanged = false;
    bool lock = false;
    QByteArray passwordBytes;
};

QCoro::Task<> writeOverBluetooth(BluetoothExchange *exchange, std::shared_ptr<MemoryWrite> write,
                                 std::chrono::milliseconds ackTimeout)
{
    auto run = std::make_shared<SlotRun>();
    run->requests = write->records;
    run->onReply = [write](qsizetype, const QByteArray &reply) { write->take(accepted(reply)); };
    co_await exchange->writeNotifySemaphore(BleUtils::Operation(sendingAll(run)), Type::eeWrite, ackTimeout);
    requireSlotsAccepted(write->accepted, write->records.size());
    if (!write->lockChanged)
        co_return;
    co_await exchange->writeCharacteristic(Type::eePassword, write->passwordBytes);
    co_await exchange->writeCharacteristic(Type::eeToggleLock, QByteArray(1, write->lock ? 1 : 0));
}
} // namespace

QCoro::Task<> MemoryConfigurationOrchestratorBloc::writeMemory(Self self, Services services, State board, Memory memory,
                                                               std::optional<QString> password,
                                                               std::chrono::milliseconds ackTimeout, bool *reached)
{
    auto write = std::make_shared<MemoryWrite>();
    write->records = slotRecords(*services.remoteCodec, memory);
    write->lockChanged = services.document->lockChanged();
    write->lock = memory.isBlocked;
    const QString newPassword = password.value_or(QString());
    password.reset();
    write->take = [self, raw = write.get()](bool ok) {
        raw->accepted.append(ok);
        const auto progress = static_cast<int>(raw->accepted.count(true));
        if (ok && self)
            self->update([progress](State &s) { s.writeToMemoryProgress = progress; });
    };

    if (board.connectionType == ConnectionType::bluetooth) {
        // Built before connecting: a password the board cannot hold fails
        // before any slot is written.
        if (write->lockChanged)
            write->passwordBytes = services.memoryCodec->encodePassword(newPassword);
        BluetoothExchange exchange = co_await services.bluetooth->openExchange(board.deviceId);
        *reached = true;
        co_await exchange.closeAfter(writeOverBluetooth(&exchange, write, ackTimeout));
        co_return;
    }

    MqttService &relay = *services.mqtt;
    *reached = true;
    for (const QByteArray &record : write->records) {
        const WriteEepromRcMqttResponse reply =
            co_await relay.sendCommand(WriteEepromRcMqttRequest(board.deviceId, record));
        write->take(reply.success);
    }
    requireSlotsAccepted(write->accepted, write->records.size());
    if (!write->lockChanged)
        co_return;
    co_await relay.sendCommand(SetRcPasswordMqttRequest(board.deviceId, newPassword));
    // A publish has no outcome: a lock after a password that never arrived
    // would shut the receiver under one nobody holds.
    const GetRcPasswordMqttResponse held = co_await relay.sendCommand(GetRcPasswordMqttRequest(board.deviceId));
    if (!holdsPassword(*services.memoryCodec, held.password, newPassword))
        throw UnconfirmedMemoryPasswordFailure(QStringLiteral("The receiver does not hold the new password"));
    co_await relay.sendCommand(LockEepromRcMqttRequest{.id = board.deviceId, .lock = write->lock});
}

} // namespace kelvora
