/*
 * Lists the user's saved memories with search and paging. A MemoryList is given a page loader that
 * calls SavedMemories with the page key and search text, and a card delegate that reads each row
 * back from the paging controller. Tapping a card, pressing Enter or calling openRow pushes the
 * detail route. When that route closes, the list is refreshed from its first page if the screen
 * still exists.
 */
#include "features/memories/presentation/screens/memories_list_screen.h"

#include <QEvent>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/base_primary_app_bar.h"
#include "core/presentation/widgets/paged_item_list.h"
#include "core/presentation/widgets/paged_list_model.h"
#include "core/presentation/widgets/search_field.h"
#include "core/routing/app_router.h"
#include "core/utils/async.h"
#include "features/memories/presentation/memory_type_text.h"
#include "features/memories/presentation/widgets/memory_list.h"
#include "features/memories/presentation/widgets/saved_memory_card.h"

namespace kelvora {

namespace {
const QString titleKey = QStringLiteral("features.memories.presentation.screens.list.title");
const QString searchKey = QStringLiteral("miscellaneous.texts.search");
constexpr int itemSpacing = 16;
// The local store answers in pages of ten: a short page is the last, and
// asking for the empty one after it would change nothing.
constexpr int pageSize = 10;
} // namespace

MemoriesListScreen::MemoriesListScreen(SavedMemories memories, QWidget *parent)
    : BasePrimaryScreen(new BasePrimaryAppBar(kelvora::tr(titleKey), true), new QWidget, QMargins(0, 0, 0, 0), parent)
{
    setObjectName(QStringLiteral("memoriesListScreen"));
    auto *column = new QVBoxLayout(body());
    // Side margins are reduced by the card's shadow margin so the card faces, not their shadows,
    // line up 16 pixels from the edge.
    column->setContentsMargins(16 - SavedMemoryCard::shadowMargin, 16, 16 - SavedMemoryCard::shadowMargin, 0);

    m_list = new MemoryList(
        [memories](int pageKey, QString search) { return SavedMemories::page(memories, pageKey, std::move(search)); },
        [](const PagingController<MemorySimple> *controller) {
            return new SavedMemoryCardDelegate(
                [controller](int row) {
                    const MemorySimple &memory = controller->item(row);
                    return SavedMemoryCardContent{memory.name, memoryTypeText(memory.memoryType), memory.address};
                },
                itemSpacing);
        },
        kelvora::tr(searchKey), pageSize, body());
    m_list->setSpacing(16 - SavedMemoryCard::shadowMargin);
    m_list->searchField()->setObjectName(QStringLiteral("memoriesSearch"));
    // The search field gets the shadow margin back on each side so its edges match the card faces
    // below it.
    m_list->searchField()->setContentsMargins(SavedMemoryCard::shadowMargin, 0, SavedMemoryCard::shadowMargin, 0);
    m_list->items()->setObjectName(QStringLiteral("memoriesList"));
    PagedItemView *view = m_list->view();
    view->setObjectName(QStringLiteral("memoriesView"));
    // Cards with an address are higher than those without.
    view->setUniformRowHeights(false);
    view->setCursor(Qt::PointingHandCursor);
    constexpr int m = SavedMemoryCard::shadowMargin;
    // The ring margins bring the focus ring in from the shadow area on each side. The bottom one
    // also takes in the item spacing below the card.
    view->setRingMargins(QMargins(m, m, m, itemSpacing - m), 16);
    // The whole card is tappable; Enter opens the current one.
    connect(m_list, &MemoryList::memoryTapped, this,
            [this](const MemorySimple &memory) { runDetached(openDetail(this, memory.id)); });
    column->addWidget(m_list, 1);
}

SearchField *MemoriesListScreen::searchField() const
{
    return m_list->searchField();
}

PagedItemList *MemoriesListScreen::list() const
{
    return m_list->items();
}

const PagingController<MemorySimple> &MemoriesListScreen::controller() const
{
    return *m_list->controller();
}

void MemoriesListScreen::refresh()
{
    m_list->refresh();
}

void MemoriesListScreen::openRow(int row)
{
    // Rows outside the loaded items are ignored, so a stale or negative row opens nothing.
    if (row < 0 || row >= controller().itemCount())
        return;
    runDetached(openDetail(this, controller().item(row).id));
}

QCoro::Task<> MemoriesListScreen::openDetail(QPointer<MemoriesListScreen> self, qint64 id)
{
    AppRouter *router = AppRouter::of(self);
    if (!router)
        co_return;
    // The list refreshes whenever the detail closes, whatever its result, because the memory may
    // have been edited on the way.
    co_await router->pushForResult(MemoriesDetailRoute(int(id)));
    if (self)
        self->refresh();
}

void MemoriesListScreen::retranslate()
{
    appBar()->setTitle(kelvora::tr(titleKey));
    m_list->searchField()->setLabel(kelvora::tr(searchKey));
}

void MemoriesListScreen::changeEvent(QEvent *event)
{
    // The base handles the event first; on a language change the title and the search label are
    // then set again from their keys.
    BasePrimaryScreen::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

void MemoriesListScreen::keyPressEvent(QKeyEvent *event)
{
    // The desktop's form of pulling the list down.
    if (event->key() == Qt::Key_F5) {
        refresh();
        return;
    }
    BasePrimaryScreen::keyPressEvent(event);
}

} // namespace kelvora
