#include "features/memory_configuration/memory_configuration_flow.h"

#include "features/memory_configuration/memory_configuration_document.h"
#include "services/settings_service.h"

namespace kelvora {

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

} // namespace kelvora
