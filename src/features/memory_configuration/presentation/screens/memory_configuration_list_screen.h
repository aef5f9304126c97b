#pragma once

#include <memory>
#include <optional>

#include <QCoroTask>
#include <QPointer>

#include "core/presentation/base/base_secondary_screen.h"
#include "core/presentation/widgets/paging_controller.h"
#include "features/memory_configuration/bloc/memory_configuration_orchestrator_state.h"
#include "models/entities/memory_simple.h"

class QLabel;
class QTimer;
class QVBoxLayout;

namespace kelvora {

class CustomElevatedButton;
class MemoryConfigurationOrchestratorBloc;
class MemoryListCubit;
class MemoryService;
class PagedChildBuilderDelegate;
class PagedItemView;
class SearchField;
class TextController;
class UserService;

// The signed-in user's stored memories, searched by name and by the codes of
// their remotes; over Bluetooth a remote pressed near the board fills the
// search. Choosing a memory loads it into the flow's holder and goes on.
class MemoryConfigurationListScreen final : public BaseSecondaryScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MemoryConfigurationListScreen)
public:
    MemoryConfigurationListScreen(MemoryConfigurationOrchestratorBloc *bloc, std::shared_ptr<MemoryService> memories,
                                  std::shared_ptr<UserService> users, QWidget *parent = nullptr);
    ~MemoryConfigurationListScreen() override;

    static constexpr int debounceMs = 500;

    PagingController<MemorySimple> *controller() const { return m_controller; }
    PagedItemView *listView() const { return m_view; }
    SearchField *searchField() const { return m_search; }
    TextController *searchText() const { return m_searchText; }
    // Absent on the internet path.
    CustomElevatedButton *remoteSearchButton() const { return m_remoteSearch; }
    MemoryListCubit *cubit() const { return m_cubit; }
    QWidget *statusWidget() const { return m_status; }
    qint64 selectedId() const { return m_selectedId; }

    void refresh();
    void select(const MemorySimple &memory);

private:
    void onBlocChanged();
    void renderRemoteSearch();
    void renderStatus();
    void goBack();
    bool isFinding() const;
    static QCoro::Task<> fetchPage(QPointer<MemoryConfigurationListScreen> self, PageRequest request);
    static QCoro::Task<> load(QPointer<MemoryConfigurationListScreen> self, qint64 id);

    QPointer<MemoryConfigurationOrchestratorBloc> m_bloc;
    std::shared_ptr<MemoryService> m_memories;
    std::shared_ptr<UserService> m_users;
    MemoryListCubit *m_cubit;
    TextController *m_searchText;
    SearchField *m_search;
    PagingController<MemorySimple> *m_controller;
    std::unique_ptr<PagedChildBuilderDelegate> m_statusBuilder;
    PagedItemView *m_view;
    QVBoxLayout *m_listColumn;
    QWidget *m_status = nullptr;
    int m_statusKind = -1;
    CustomElevatedButton *m_remoteSearch = nullptr;
    QTimer *m_debounce;
    std::optional<qint64> m_userId;
    qint64 m_selectedId = -1;
    bool m_loading = false;
    MemoryConfigurationOrchestratorState m_seen;
};

} // namespace kelvora
