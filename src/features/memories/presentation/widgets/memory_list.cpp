#include "features/memories/presentation/widgets/memory_list.h"

#include <QTimer>
#include <QVBoxLayout>

#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/paged_item_list.h"
#include "core/presentation/widgets/paged_list_model.h"
#include "core/presentation/widgets/search_field.h"
#include "core/presentation/widgets/standard_paged_child_builder_delegate.h"
#include "core/presentation/widgets/text_controller.h"
#include "core/utils/async.h"
#include "core/utils/error_utils.h"

namespace kelvora {

MemoryList::MemoryList(PageLoader loader, const RowDelegate &rows, QString searchLabel, int lastPageBelow,
                       QWidget *parent)
    : QWidget(parent), m_loader(std::move(loader)), m_lastPageBelow(lastPageBelow),
      m_text(new TextController({}, this)), m_debounce(new QTimer(this)),
      m_controller(new PagingController<MemorySimple>(1, this))
{
    m_search = new SearchField(m_text, std::move(searchLabel), this);
    m_view = new PagedItemView(new PagedListModel(m_controller), rows(m_controller));
    // A failed first page loads again from the start; a later one is asked again.
    auto states = std::make_shared<StandardPagedChildBuilderDelegate<MemorySimple>>(
        nullptr, kelvora::tr(QStringLiteral("miscellaneous.lists.no_items_found")), [this] {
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
    connect(m_search, &SearchField::changed, m_debounce, qOverload<>(&QTimer::start));
    connect(m_search, &SearchField::editingComplete, this, &MemoryList::refresh);
    connect(m_view, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        const int row = index.data(PagedListModel::ItemRole).toInt();
        if (index.isValid() && row < m_controller->itemCount())
            emit memoryTapped(m_controller->item(row));
    });
    connect(m_controller, &PagingControllerBase::pageRequested, this,
            [this](const PageRequest &request) { runDetached(answer(this, request)); });
}

void MemoryList::setSpacing(int spacing)
{
    m_column->setSpacing(spacing);
}

void MemoryList::refresh()
{
    m_debounce->stop();
    m_controller->refresh();
}

QCoro::Task<> MemoryList::answer(QPointer<MemoryList> self, PageRequest request)
{
    QCoro::Task<QList<MemorySimple>> loading = self->m_loader(request.pageKey, self->m_text->text());
    std::optional<QList<MemorySimple>> page;
    FailurePtr failure;
    // Named first: g++ 12 destroys temporaries made inside co_await twice.
    QCoro::Task<> guarded = ErrorUtils::runWithErrorHandling(
        [&loading, &page]() -> QCoro::Task<> { page = co_await std::move(loading); },
        [&failure](const CustomException &error, const ApiError *) { failure = error.clone(); });
    co_await std::move(guarded);
    if (!self)
        co_return;
    if (failure)
        self->m_controller->setError(request, std::move(failure));
    else if (page->isEmpty() || page->size() < self->m_lastPageBelow)
        self->m_controller->appendLastPage(request, *page);
    else
        self->m_controller->appendPage(request, *page, request.pageKey + 1);
}

} // namespace kelvora
