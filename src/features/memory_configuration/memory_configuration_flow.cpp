/*
 * Builds one visit's document and orchestrator, and restores a memory write that was cut short
 * from the pending write MemoryService keeps for this receiver and account. The constructor shares
 * the document with the orchestrator and marks it written whenever a save reaches success.
 * openCutShortWrite and openCutShortWriteAsNew first restart, then await the lookup and load the
 * document through open or openKept. Coroutines copy the shared pointers and ids they need before
 * their first await, because the flow may be destroyed while they wait. keptWriteInTheWay and
 * dropCutShortWrite read or clear that same pending write, and dropping it also settles the
 * journal's entries.
 */
#include "features/memory_configuration/memory_configuration_flow.h"

#include <QPointer>

#include "core/exceptions/failures/db_failures.h"
#include "features/memory_configuration/memory_configuration_document.h"
#include "services/device_write_journal.h"
#include "services/memory_service.h"
#include "services/settings_service.h"
#include "services/user_service.h"

namespace kelvora {

namespace {
using KeptWrite = MemoryConfigurationFlow::KeptWrite;

struct Kept {
    // A default-constructed Kept ({}) means nothing was found and nothing is to be held.
    KeptWrite outcome = KeptWrite::none;
    std::optional<Memory> memory;
    // Opened from the kept write, with the lock it chose (none: no lock choice).
    bool fromKept = false;
    std::optional<bool> keptLock;
};

// On what it holds, not on the flow: the flow may end while this waits.
QCoro::Task<Kept> findKept(std::shared_ptr<MemoryService> memories, std::shared_ptr<UserService> users,
                           ConnectionType path, QString deviceId, std::optional<qint64> memoryId)
{
    const User me = co_await users->findMe();
    // The pending write is looked up by connection path, receiver id and the signed-in account's
    // email.
    std::optional<KeptMemoryWrite> kept = co_await memories->pendingWrite(path, std::move(deviceId), me.email);
    if (!kept) {
        if (!memoryId)
            co_return {};
        Memory stored = co_await memories->findOne(*memoryId);
        // Another account's memory is not opened here.
        if (stored.user.id != me.id)
            co_return {};
        // fromKept is false, so the caller opens this with open and makes no lock choice.
        co_return {KeptWrite::opened, std::move(stored), false, std::nullopt};
    }
    // A lock choice is carried only when the kept write changed the lock, and its value is the
    // lock that write was setting.
    const std::optional<bool> keptLock = kept->lockChanged ? std::optional<bool>(kept->memory.isBlocked) : std::nullopt;
    // No id: the kept memory was never stored.
    if (!kept->memory.id) {
        // A new memory starts open: that is what "no change" goes back to.
        kept->memory.isBlocked = false;
        co_return {KeptWrite::opened, std::move(kept->memory), true, keptLock};
    }
    try {
        Memory stored = co_await memories->findOne(*kept->memory.id);
        // What the receiver holds, over what may have changed here since.
        stored.remotes = std::move(kept->memory.remotes);
        stored.memoryType = kept->memory.memoryType;
        co_return {KeptWrite::opened, std::move(stored), true, keptLock};
    } catch (const DbNotFoundFailure &) {
    }
    // Reached only when the stored memory is not found. The kept memory goes back for its name
    // alone, with no lock choice, since nothing is opened.
    co_return {KeptWrite::deletedElsewhere, std::move(kept->memory), true, std::nullopt};
}
} // namespace

MemoryConfigurationFlow::MemoryConfigurationFlow(QString deviceId, ConnectionType connectionType, bool isConnected,
                                                 Services services, MemoryConfigurationTimings timings, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_visit(DeviceVisit::next(deviceId)),
      m_document(std::make_shared<MemoryConfigurationDocument>(
          MemoryConfigurationDocument::Sources{m_services.memoryTypes, m_services.users})),
      m_orchestrator(new MemoryConfigurationOrchestratorBloc(std::move(deviceId), connectionType, isConnected,
                                                             {.bluetooth = m_services.bluetooth,
                                                              .mqtt = m_services.mqtt,
                                                              .memories = m_services.memories,
                                                              .remotes = m_services.remotes,
                                                              .settings = m_services.settings,
                                                              .users = m_services.users,
                                                              .memoryCodec = m_services.memoryCodec,
                                                              .remoteCodec = m_services.remoteCodec,
                                                              .document = m_document,
                                                              .writes = m_services.writes},
                                                             std::move(timings), this))
{
    // Stored with its write: nothing the user changed is left unwritten.
    m_orchestrator->onTransition(this, [document = m_document.get()](const auto &change) {
        if (change.became(&MemoryConfigurationOrchestratorState::saveMemoryConfigurationStatus,
                          SaveMemoryConfigurationStatus::success))
            document->markWritten();
    });
}

MemoryConfigurationFlow::~MemoryConfigurationFlow()
{
    // The last screen lets go of the flow while it is being destroyed: what
    // the orchestrator would still publish must not reach it.
    m_orchestrator->close();
}

QCoro::Task<QMap<int, int>> MemoryConfigurationFlow::defaultChannels() const
{
    // Not a coroutine: what it gives runs on the settings, which outlive the flow.
    return m_services.settings->getRemotesDefaultConfiguration();
}

void MemoryConfigurationFlow::restart()
{
    m_document->reset();
    // Clears the held memory and the orchestrator's state together, so neither keeps something the
    // other has dropped.
    m_orchestrator->add(ResetOrchestratorState{});
}

QCoro::Task<MemoryConfigurationFlow::KeptWrite>
MemoryConfigurationFlow::openCutShortWrite(std::optional<qint64> memoryId)
{
    // After the await, the QPointer tells whether the flow still exists; the document stays alive
    // through its own shared pointer copy.
    QPointer<MemoryConfigurationFlow> self(this);
    std::shared_ptr<MemoryConfigurationDocument> document = m_document;
    restart();
    // The fields are copied into findKept's arguments before it first suspends, so the reference
    // is not read after waiting.
    const MemoryConfigurationOrchestratorState &board = m_orchestrator->state();
    Kept kept =
        co_await findKept(m_services.memories, m_services.users, board.connectionType, board.deviceId, memoryId);
    // The document is loaded even if the flow is gone, because the local copy keeps it alive; only
    // the name needs the flow itself.
    if (kept.outcome == KeptWrite::opened && kept.fromKept)
        document->openKept(std::move(*kept.memory), kept.keptLock);
    else if (kept.outcome == KeptWrite::opened)
        document->open(std::move(*kept.memory));
    else if (self && kept.outcome == KeptWrite::deletedElsewhere)
        self->m_cutShortName = kept.memory->name;
    const KeptWrite outcome = kept.outcome;
    co_return outcome;
}

QCoro::Task<bool> MemoryConfigurationFlow::openCutShortWriteAsNew()
{
    std::shared_ptr<MemoryConfigurationDocument> document = m_document;
    std::shared_ptr<MemoryService> memories = m_services.memories;
    restart();
    const MemoryConfigurationOrchestratorState &board = m_orchestrator->state();
    const ConnectionType path = board.connectionType;
    QString deviceId = board.deviceId;
    const User me = co_await m_services.users->findMe();
    std::optional<KeptMemoryWrite> kept = co_await memories->pendingWriteAsNew(path, std::move(deviceId), me.email);
    if (!kept)
        co_return false;
    const bool locks = kept->lockChanged;
    const bool lock = kept->memory.isBlocked;
    // As in findKept, a new memory starts unlocked so that "no change" returns to open; the kept
    // lock is passed on as the lock choice instead.
    kept->memory.isBlocked = false;
    document->openKept(std::move(kept->memory), locks ? std::optional<bool>(lock) : std::nullopt);
    co_return true;
}

QCoro::Task<MemoryConfigurationFlow::KeptWriteInTheWay> MemoryConfigurationFlow::keptWriteInTheWay(Memory memory,
                                                                                                   bool lockChanged)
{
    std::shared_ptr<MemoryConfigurationDocument> document = m_document;
    const ConnectionType path = m_orchestrator->state().connectionType;
    // Copied before the first await, so the lookup does not depend on the orchestrator state
    // afterwards.
    QString deviceId = m_orchestrator->state().deviceId;
    const User me = co_await m_services.users->findMe();
    const std::optional<KeptMemoryWrite> kept = co_await m_services.memories->pendingWrite(path, deviceId, me.email);
    if (!kept)
        co_return {};
    // Without writtenSince the time is a null QDateTime.
    KeptWriteInTheWay found{.name = kept->memory.name, .since = kept->writtenSince.value_or(QDateTime())};
    // Dropped only when nothing ties this write to the kept one: the document was not opened from
    // it, the orchestrator reports none here, and the kept write does not match this memory and
    // lock choice.
    if (!document->holdsKeptWrite() && !m_orchestrator->keptWriteHere() && !kept->writtenBy(memory, lockChanged))
        found.kind = KeptWriteInTheWay::Kind::dropped;
    else if (kept->writtenSince)
        found.kind = KeptWriteInTheWay::Kind::writtenSince;
    co_return found;
}

QString MemoryConfigurationFlow::writeText(const QString &name) const
{
    const MemoryConfigurationOrchestratorState &board = m_orchestrator->state();
    return deviceWriteText({.kind = DeviceWrite::Kind::memory,
                            .connectionType = board.connectionType,
                            .deviceId = board.deviceId,
                            .name = name});
}

QCoro::Task<> MemoryConfigurationFlow::dropCutShortWrite()
{
    // Services and ids are copied before the first await, so the steps after it do not read the
    // flow.
    std::shared_ptr<DeviceWriteJournal> writes = m_services.writes;
    std::shared_ptr<MemoryService> memories = m_services.memories;
    const ConnectionType path = m_orchestrator->state().connectionType;
    const QString deviceId = m_orchestrator->state().deviceId;
    const User me = co_await m_services.users->findMe();
    co_await memories->forgetPendingWrite(path, deviceId, me.email);
    // The journal is optional in Services and is skipped when absent.
    if (writes)
        writes->settleMemoryWrites(path, deviceId, me.email);
}

} // namespace kelvora
