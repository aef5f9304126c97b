#pragma once

#include <QCoroTask>
#include <QPointer>

#include "core/presentation/base/base_primary_screen.h"
#include "core/presentation/widgets/paging_controller.h"
#include "features/memories/saved_memories.h"
#include "models/entities/memory_simple.h"

namespace kelvora {

class MemoryList;
class PagedItemList;
class SearchField;

// The signed-in user's saved memories, searchable, page by page; a card
// opens the memory's detail, and the list is read again when it closes.
class MemoriesListScreen final : public BasePrimaryScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MemoriesListScreen)
public:
    explicit MemoriesListScreen(SavedMemories memories, QWidget *parent = nullptr);

    SearchField *searchField() const;
    PagedItemList *list() const;
    const PagingController<MemorySimple> &controller() const;
    // Opens the memory of a row, as a tap on its card does.
    void openRow(int row);
    // Reads the list again from its first page.
    void refresh();

    static constexpr int debounceMs = 500;

protected:
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    static QCoro::Task<> openDetail(QPointer<MemoriesListScreen> self, qint64 id);
    void retranslate();

    MemoryList *m_list;
};

} // namespace kelvora
