#pragma once

#include <memory>
#include <optional>

#include <QCoroTask>
#include <QPointer>

#include "core/presentation/base/base_primary_screen.h"
#include "core/presentation/widgets/paging_controller.h"
#include "models/entities/memory_simple.h"

class QTimer;

namespace kelvora {

class MemoryService;
class PagedItemList;
class SearchField;
class TextController;
class UserService;

// The signed-in user's saved memories, searchable, page by page; a card
// opens the memory's detail, and the list is read again when it closes.
class MemoriesListScreen final : public BasePrimaryScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MemoriesListScreen)
public:
    MemoriesListScreen(std::shared_ptr<MemoryService> memories, std::shared_ptr<UserService> users,
                       QWidget *parent = nullptr);

    SearchField *searchField() const { return m_search; }
    PagedItemList *list() const { return m_list; }
    const PagingController<MemorySimple> &controller() const { return *m_controller; }
    // Opens the memory of a row, as a tap on its card does.
    void openRow(int row);
    // Reads the list again from its first page.
    void refresh();

    static constexpr int debounceMs = 500;

protected:
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    static QCoro::Task<> fetchPage(QPointer<MemoriesListScreen> self, PageRequest request);
    static QCoro::Task<> openDetail(QPointer<MemoriesListScreen> self, qint64 id);
    void retranslate();

    std::shared_ptr<MemoryService> m_memories;
    std::shared_ptr<UserService> m_users;
    // Fetched once, then kept.
    std::optional<qint64> m_userId;
    TextController *m_searchText;
    SearchField *m_search;
    QTimer *m_debounce;
    PagingController<MemorySimple> *m_controller;
    PagedItemList *m_list;
};

} // namespace kelvora
