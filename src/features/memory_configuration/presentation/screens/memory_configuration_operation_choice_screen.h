#pragma once

#include <memory>

#include "core/enums/connection_type.h"
#include "core/presentation/base/base_secondary_screen.h"
#include "features/memory_configuration/bloc/memory_configuration_orchestrator_bloc.h"

namespace kelvora {

class MemoryConfigurationDocument;
class OperationChoiceCard;

// The start of the memory flow: owns the flow's orchestrator for as long as
// it stays on the stack and offers to create a memory (not through a
// gateway) or to edit a stored one. Each choice starts the flow afresh.
class MemoryConfigurationOperationChoiceScreen final : public BaseSecondaryScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MemoryConfigurationOperationChoiceScreen)
public:
    MemoryConfigurationOperationChoiceScreen(QString deviceId, ConnectionType connectionType, bool isConnected,
                                             std::shared_ptr<MemoryConfigurationDocument> document,
                                             MemoryConfigurationOrchestratorBloc::Services services,
                                             MemoryConfigurationTimings timings = {}, QWidget *parent = nullptr);

    MemoryConfigurationOrchestratorBloc *bloc() const { return m_bloc; }
    OperationChoiceCard *createCard() const { return m_create; }
    OperationChoiceCard *editCard() const { return m_edit; }

    void create();
    void edit();

private:
    void resetFlow();

    std::shared_ptr<MemoryConfigurationDocument> m_document;
    MemoryConfigurationOrchestratorBloc *m_bloc;
    OperationChoiceCard *m_create = nullptr;
    OperationChoiceCard *m_edit;
};

} // namespace kelvora
