#pragma once

#include <memory>

#include <QPointer>

#include "core/exceptions/custom_exception.h"
#include "core/presentation/base/base_secondary_screen.h"
#include "features/memory_configuration/bloc/memory_configuration_orchestrator_state.h"
#include "models/entities/remote.h"

class QLabel;

namespace kelvora {

class CustomElevatedButton;
class MemoryConfigurationOrchestratorBloc;
class MemoryConfigurationDocument;
class RemotesList;

// Links the memory's virtual remotes to the board's receiver, the last one
// first; a linked remote leaves the memory.
class MemoryConfigurationRemotesLinkVirtualScreen final : public BaseSecondaryScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MemoryConfigurationRemotesLinkVirtualScreen)
public:
    MemoryConfigurationRemotesLinkVirtualScreen(MemoryConfigurationOrchestratorBloc *bloc,
                                                std::shared_ptr<MemoryConfigurationDocument> document,
                                                QWidget *parent = nullptr);

    QList<Remote> virtualRemotes() const;
    bool isLinking() const;
    CustomElevatedButton *startButton() const { return m_start; }
    RemotesList *list() const { return m_list; }

    void start();

private:
    void onBlocChanged();
    void render();

    QPointer<MemoryConfigurationOrchestratorBloc> m_bloc;
    std::shared_ptr<MemoryConfigurationDocument> m_document;
    VirtualRemoteLinkingStatus m_status = VirtualRemoteLinkingStatus::initial;
    FailurePtr m_error;
    QLabel *m_count;
    RemotesList *m_list;
    CustomElevatedButton *m_start;
};

} // namespace kelvora
