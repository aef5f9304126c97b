/*
 * Combines a search field with a paged list of memories. The paging controller starts at page key
 * 1 and raises pageRequested whenever it needs a page. Each request calls the loader with that key
 * and the current search text, and answerPage hands the result back, using lastPageBelow to
 * recognise the final page. Typing restarts a single-shot timer that refreshes from the first
 * page; finishing the edit refreshes at once.
 */
#include "features/memories/presentation/widgets/memory_list.h"

#include <QTimer>
#include <QVBoxLayout>

#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/page_answer.h"
#include "core/presentation/widgets/paged_item_list.h"
#include "core/presentation/widgets/paged_list_model.h"
#include "core/presentation/widgets/search_field.h"
#include "core/presentation/widgets/standard_paged_child_builder_delegate.h"
#include "core/presentation/widgets/text_controller.h"
#include "core/utils/async.h"

namespace kelvora {

MemoryList::MemoryList(PageLoader loader, const RowDelegate &rows, QString searchLabel, int lastPageBelow,
                       QWidget *parent)
    : QWidget(parent), m_loader(std::move(loader)), m_lastPageBelow(lastPageBelow),
      m_text(new TextController({}, this)), m_debounce(new QTimer(this)),
      m_controller(new PagingController<MemorySimple>(1, this))
{
    m_search = new SearchField(m_text, std::move(searchLabel), this);
    // The row delegate is built from the controller so it can read items by row.
    m_view = new PagedItemView(new PagedListModel(m_controller), rows(m_controller));
    // A failed first page loads again from the start; a later one is asked again.
    auto states = std::make_shared<StandardPagedChildBuilderDelegate<MemorySimple>>(
        nullptr, kelvora::tr(QStringLiteral("miscellaneous.lists.no_items_found")), [this] {
            // Retry depends on where loading failed: a failure on the first page reloads from the
            // start, while a later failed page is asked for again.
            if (m_controller->status() == PagingStatus::firstPageError)
                refresh();
            else
                m_controller->retryLastFailedRequest();
        });
    m_items = new PagedItemList(m_view, std::move(states), this);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(16);
    m_column->addWidget(m_search);
    m_column->addWidget(m_items, 1);

    m_debounce->setSingleShot(true);
    m_debounce->setInterval(debounceMs);
    connect(m_debounce, &QTimer::timeout, this, &MemoryList::refresh);
    // Each change restarts the single-shot timer, so a burst of typing triggers only one refresh
    // after it stops.
    connect(m_search, &SearchField::changed, m_debounce, qOverload<>(&QTimer::start));
    connect(m_search, &SearchField::editingComplete, this, &MemoryList::refresh);
    connect(m_view, &RecordListView::rowActivated, this, [this](const QModelIndex &index) {
        // The model's item role gives the controller row; rows beyond the loaded items are not
        // emitted.
        const int row = index.data(PagedListModel::ItemRole).toInt();
        if (index.isValid() && row < m_controller->itemCount())
            emit memoryTapped(m_controller->item(row));
    });
    connect(m_controller, &PagingControllerBase::pageRequested, this, [this](const PageRequest &request) {
        // The search text is read when each page is requested, so every page after a refresh uses
        // the same query.
        runDetached(answerPage<MemorySimple>(m_controller, request, m_loader(request.pageKey, m_text->text()),
                                             m_lastPageBelow));
    });
}

void MemoryList::setSpacing(int spacing)
{
    m_column->setSpacing(spacing);
}

void MemoryList::refresh()
{
    // Stopping the timer stops a pending debounce from firing a second refresh after an immediate
    // one.
    m_debounce->stop();
    m_controller->refresh();
}

} // namespace kelvora
