#pragma once

#include <memory>

#include <QCoroTask>
#include <QPointer>

#include "core/presentation/base/base_secondary_screen.h"
#include "core/presentation/bloc/state_holder.h"
#include "features/memory_configuration/bloc/memory_configuration_cubits.h"
#include "features/memory_configuration/bloc/memory_configuration_orchestrator_state.h"
#include "features/memory_configuration/presentation/unwritten_memory.h"

namespace kelvora {

class CustomActionButton;
class CustomElevatedButton;
class FoundRemotesCounter;
class FoundRemotesList;
class MemoryConfigurationDocument;
class MemoryConfigurationFlow;
class MemoryConfigurationOrchestratorBloc;

// Collects the remotes for the memory in configuration: learnt by radio and,
// for a new memory, imported from the board's receiver memory (after its PIN
// when the memory is locked). Next merges them into the held memory and opens
// the remotes summary. While anything runs, back and Next do nothing.
class MemoryConfigurationRemotesAddScreen final : public BaseSecondaryScreen, public UnwrittenMemory {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MemoryConfigurationRemotesAddScreen)
public:
    MemoryConfigurationRemotesAddScreen(std::shared_ptr<MemoryConfigurationFlow> flow, bool showImportButton,
                                        RemotesAddCubit *cubit, QWidget *parent = nullptr);

    const std::shared_ptr<MemoryConfigurationFlow> &flow() const { return m_flow; }

    CustomActionButton *nextButton() const { return m_next; }
    CustomElevatedButton *importButton() const { return m_import; }
    CustomElevatedButton *addButton() const { return m_add; }
    CustomElevatedButton *stopButton() const { return m_stop; }
    FoundRemotesCounter *counter() const { return m_counter; }
    FoundRemotesList *foundList() const { return m_found; }
    RemotesAddCubit *cubit() const { return m_cubit; }

    bool isAdding() const;
    bool isConnecting() const;
    bool isImporting() const;
    bool isSaving() const;
    bool isNew() const;
    bool canProceed() const;
    bool isWorking() const { return isAdding() || isConnecting() || isImporting() || isSaving(); }

    void next();

private:
    void render();
    void onBlocChanged(const StateHolder<MemoryConfigurationOrchestratorState>::Transition &change);
    void onCubitChanged(const RemotesAddCubit::Transition &change);
    void askPassword(const QString &password);
    void goBack();

    std::shared_ptr<MemoryConfigurationFlow> m_flow;
    MemoryConfigurationOrchestratorBloc *m_bloc;
    std::shared_ptr<MemoryConfigurationDocument> m_document;
    RemotesAddCubit *m_cubit;
    CustomActionButton *m_next;
    FoundRemotesCounter *m_counter;
    FoundRemotesList *m_found;
    CustomElevatedButton *m_import = nullptr;
    CustomElevatedButton *m_add;
    CustomElevatedButton *m_stop;
};

} // namespace kelvora
