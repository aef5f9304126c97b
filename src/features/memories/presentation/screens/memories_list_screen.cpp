#include "features/memories/presentation/screens/memories_list_screen.h"

#include <QEvent>
#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "core/exceptions/failures/unknown_failure.h"
#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/base_primary_app_bar.h"
#include "core/presentation/widgets/paged_item_list.h"
#include "core/presentation/widgets/paged_list_model.h"
#include "core/presentation/widgets/search_field.h"
#include "core/presentation/widgets/standard_paged_child_builder_delegate.h"
#include "core/presentation/widgets/text_controller.h"
#include "core/routing/app_router.h"
#include "core/utils/async.h"
#include "core/utils/error_utils.h"
#include "features/memories/presentation/memory_type_text.h"
#include "features/memories/presentation/widgets/saved_memory_card.h"
#include "models/requests/find_all_request.h"
#include "services/memory_service.h"
#include "services/user_service.h"

namespace kelvora {

namespace {
const QString titleKey = QStringLiteral("features.memories.presentation.screens.list.title");
const QString searchKey = QStringLiteral("miscellaneous.texts.search");
const QString noItemsKey = QStringLiteral("miscellaneous.lists.no_items_found");
constexpr int itemSpacing = 16;
// The local store answers in pages of ten.
constexpr int pageSize = 10;

template <class T> QCoro::Task<> storeInto(QCoro::Task<T> task, std::optional<T> *into)
{
    into->emplace(co_await std::move(task));
}
} // namespace

MemoriesListScreen::MemoriesListScreen(std::shared_ptr<MemoryService> memories, std::shared_ptr<UserService> users,
                                       QWidget *parent)
    : BasePrimaryScreen(new BasePrimaryAppBar(kelvora::tr(titleKey), true), new QWidget, QMargins(0, 0, 0, 0), parent),
      m_memories(std::move(memories)), m_users(std::move(users)), m_searchText(new TextController({}, this)),
      m_debounce(new QTimer(this)), m_controller(new PagingController<MemorySimple>(1, this))
{
    setObjectName(QStringLiteral("memoriesListScreen"));
    auto *column = new QVBoxLayout(body());
    column->setContentsMargins(16 - SavedMemoryCard::shadowMargin, 16, 16 - SavedMemoryCard::shadowMargin, 0);
    column->setSpacing(16 - SavedMemoryCard::shadowMargin);

    m_search = new SearchField(m_searchText, kelvora::tr(searchKey), body());
    m_search->setObjectName(QStringLiteral("memoriesSearch"));
    m_search->setContentsMargins(SavedMemoryCard::shadowMargin, 0, SavedMemoryCard::shadowMargin, 0);
    column->addWidget(m_search);

    m_debounce->setSingleShot(true);
    m_debounce->setInterval(debounceMs);
    connect(m_debounce, &QTimer::timeout, this, &MemoriesListScreen::refresh);
    connect(m_search, &SearchField::changed, this, [this] { m_debounce->start(); });
    connect(m_search, &SearchField::editingComplete, this, &MemoriesListScreen::refresh);

    connect(m_controller, &PagingControllerBase::pageRequested, this,
            [this](const PageRequest &request) { runDetached(fetchPage(this, request)); });
    const PagingController<MemorySimple> *controller = m_controller;
    auto *delegate = new SavedMemoryCardDelegate(
        [controller](int row) {
            const MemorySimple &memory = controller->item(row);
            return SavedMemoryCardContent{memory.name, memoryTypeText(memory.memoryType), memory.address};
        },
        itemSpacing);
    auto *view = new PagedItemView(new PagedListModel(m_controller), delegate);
    view->setObjectName(QStringLiteral("memoriesView"));
    // Cards with an address are higher than those without.
    view->setUniformItemSizes(false);
    view->setCursor(Qt::PointingHandCursor);
    // The whole card is tappable; Enter opens the current one.
    connect(view, &QAbstractItemView::clicked, this,
            [this](const QModelIndex &index) { openRow(index.data(PagedListModel::ItemRole).toInt()); });
    connect(view, &QAbstractItemView::activated, this, [this, view](const QModelIndex &index) {
        // A click activates too on some styles: open once.
        if (!view->style()->styleHint(QStyle::SH_ItemView_ActivateItemOnSingleClick, nullptr, view))
            openRow(index.data(PagedListModel::ItemRole).toInt());
    });
    auto states = std::make_shared<StandardPagedChildBuilderDelegate<MemorySimple>>(
        [](QWidget *, const MemorySimple &, int) -> QWidget * { return nullptr; }, kelvora::tr(noItemsKey),
        [this] { refresh(); });
    m_list = new PagedItemList(view, states, body());
    m_list->setObjectName(QStringLiteral("memoriesList"));
    column->addWidget(m_list, 1);
}

void MemoriesListScreen::refresh()
{
    m_debounce->stop();
    m_controller->refresh();
}

void MemoriesListScreen::openRow(int row)
{
    if (row < 0 || row >= m_controller->itemCount())
        return;
    runDetached(openDetail(this, m_controller->item(row).id));
}

QCoro::Task<> MemoriesListScreen::openDetail(QPointer<MemoriesListScreen> self, qint64 id)
{
    AppRouter *router = AppRouter::of(self);
    if (!router)
        co_return;
    co_await router->pushForResult(MemoriesDetailRoute(int(id)));
    if (self)
        self->refresh();
}

QCoro::Task<> MemoriesListScreen::fetchPage(QPointer<MemoriesListScreen> self, PageRequest request)
{
    const QString search = self->m_searchText->text().trimmed();
    std::optional<QList<MemorySimple>> page;
    FailurePtr failure;
    auto onError = [&failure](const CustomException &error, const ApiError *) { failure = error.clone(); };
    if (!self->m_userId) {
        std::optional<User> me;
        co_await ErrorUtils::runWithErrorHandling(storeInto(self->m_users->findMe(), &me), onError);
        if (!self)
            co_return;
        if (me)
            self->m_userId = me->id;
    }
    if (!failure) {
        FindAllRequest find;
        find.offset = request.pageKey - 1;
        find.filters = {{QStringLiteral("search"), search}, {QStringLiteral("userId"), *self->m_userId}};
        co_await ErrorUtils::runWithErrorHandling(storeInto(self->m_memories->findAll(std::move(find)), &page),
                                                  onError);
        if (!self)
            co_return;
    }
    if (failure || !page)
        self->m_controller->setError(
            request, failure ? failure : std::make_shared<UnknownFailure>(QStringLiteral("Unknown error")));
    // A short page is the last: asking for the empty one after it would
    // change nothing.
    else if (page->size() < pageSize)
        self->m_controller->appendLastPage(request, *page);
    else
        self->m_controller->appendPage(request, *page, request.pageKey + 1);
}

void MemoriesListScreen::retranslate()
{
    appBar()->setTitle(kelvora::tr(titleKey));
    m_search->setLabel(kelvora::tr(searchKey));
}

void MemoriesListScreen::changeEvent(QEvent *event)
{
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
