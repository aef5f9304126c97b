#include "features/memory_configuration/memory_configuration_flow.h"

#include "features/memory_configuration/memory_configuration_document.h"
#include "services/memory_service.h"
#include "services/settings_service.h"

namespace kelvora {

namespace {
// On what it holds, not on the flow: the flow may end while this waits.
QCoro::Task<bool> openKept(std::shared_ptr<MemoryService> memories,
                           std::shared_ptr<MemoryConfigurationDocument> document, ConnectionType path, QString deviceId,
                           std::optional<qint64> memoryId)
{
    std::optional<Memory> memory = co_await memories->pendingWrite(path, std::move(deviceId));
    if (!memory && memoryId)
        memory = co_await memories->findOne(*memoryId);
    if (!memory)
        co_return false;
    document->open(std::move(*memory));
    co_return true;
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
    m_orchestrator->add(ResetOrchestratorState{});
}

QCoro::Task<bool> MemoryConfigurationFlow::openCutShortWrite(std::optional<qint64> memoryId)
{
    restart();
    const MemoryConfigurationOrchestratorState &board = m_orchestrator->state();
    return openKept(m_services.memories, m_document, board.connectionType, board.deviceId, memoryId);
}

} // namespace kelvora
