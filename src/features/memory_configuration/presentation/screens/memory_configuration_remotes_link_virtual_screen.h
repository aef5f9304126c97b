/*
 * Declares the linking screen, which reads its remotes from the flow's shared document and its
 * linking status from the flow's orchestrator bloc, and redraws when either changes.
 */
#pragma once

#include <memory>

#include "core/presentation/base/base_secondary_screen.h"
#include "core/presentation/bloc/state_holder.h"
#include "features/memory_configuration/bloc/memory_configuration_orchestrator_state.h"
#include "features/memory_configuration/presentation/unwritten_memory.h"
#include "models/entities/remote.h"

class QLabel;

namespace kelvora {

class CustomElevatedButton;
class MemoryConfigurationDocument;
class MemoryConfigurationFlow;
class MemoryConfigurationOrchestratorBloc;
class RemotesList;

// Links the memory's virtual remotes to the board's receiver, the last one
// first; a linked remote leaves the memory.
class MemoryConfigurationRemotesLinkVirtualScreen final : public BaseSecondaryScreen, public UnwrittenMemory {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MemoryConfigurationRemotesLinkVirtualScreen)
public:
    explicit MemoryConfigurationRemotesLinkVirtualScreen(std::shared_ptr<MemoryConfigurationFlow> flow,
                                                         QWidget *parent = nullptr);

    const std::shared_ptr<MemoryConfigurationFlow> &flow() const { return m_flow; }

    // Read from the document on each call, not cached, so the count and list follow every change.
    QList<Remote> virtualRemotes() const;
    bool isLinking() const;
    CustomElevatedButton *startButton() const { return m_start; }
    RemotesList *list() const { return m_list; }

    // Public so it can be triggered without the button; it does nothing while linking or with no
    // virtual remotes.
    void start();

private:
    void onBlocChanged(const StateHolder<MemoryConfigurationOrchestratorState>::Transition &change);
    void render();

    std::shared_ptr<MemoryConfigurationFlow> m_flow;
    MemoryConfigurationOrchestratorBloc *m_bloc;
    std::shared_ptr<MemoryConfigurationDocument> m_document;
    QLabel *m_count;
    RemotesList *m_list;
    CustomElevatedButton *m_start;
};

} // namespace kelvora
