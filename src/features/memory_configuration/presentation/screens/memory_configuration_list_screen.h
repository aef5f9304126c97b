#pragma once

#include <QCoroTask>
#include <QPointer>

#include "core/presentation/base/base_secondary_screen.h"
#include "core/presentation/bloc/state_holder.h"
#include "core/presentation/widgets/paging_controller.h"
#include "features/memories/saved_memories.h"
#include "features/memory_configuration/bloc/memory_configuration_orchestrator_state.h"
#include "models/entities/memory_simple.h"

namespace kelvora {

class CustomElevatedButton;
class MemoryConfigurationFlow;
class MemoryConfigurationOrchestratorBloc;
class MemoryList;
class MemoryListCubit;
class PagedItemView;
class SearchField;
class TextController;

// The signed-in user's stored memories, searched by name and by the codes of
// their remotes; over Bluetooth a remote pressed near the board fills the
// search. Choosing a memory loads it into the flow's document and goes on.
class MemoryConfigurationListScreen final : public BaseSecondaryScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MemoryConfigurationListScreen)
public:
    // Takes the cubit as its child.
    MemoryConfigurationListScreen(std::shared_ptr<MemoryConfigurationFlow> flow, SavedMemories memories,
                                  MemoryListCubit *cubit, QWidget *parent = nullptr);
    ~MemoryConfigurationListScreen() override;

    const std::shared_ptr<MemoryConfigurationFlow> &flow() const { return m_flow; }

    static constexpr int debounceMs = 500;

    PagingController<MemorySimple> *controller() const;
    PagedItemView *listView() const;
    SearchField *searchField() const;
    TextController *searchText() const;
    // Absent on the internet path.
    CustomElevatedButton *remoteSearchButton() const { return m_remoteSearch; }
    MemoryListCubit *cubit() const { return m_cubit; }
    QWidget *statusWidget() const;
    qint64 selectedId() const { return m_selectedId; }

    void refresh();
    void select(const MemorySimple &memory);

private:
    void onBlocChanged(const StateHolder<MemoryConfigurationOrchestratorState>::Transition &change);
    void renderRemoteSearch();
    void goBack();
    bool isFinding() const;
    static QCoro::Task<> load(QPointer<MemoryConfigurationListScreen> self, qint64 id);

    std::shared_ptr<MemoryConfigurationFlow> m_flow;
    MemoryConfigurationOrchestratorBloc *m_bloc;
    MemoryListCubit *m_cubit;
    MemoryList *m_list;
    CustomElevatedButton *m_remoteSearch = nullptr;
    qint64 m_selectedId = -1;
    bool m_loading = false;
};

} // namespace kelvora
