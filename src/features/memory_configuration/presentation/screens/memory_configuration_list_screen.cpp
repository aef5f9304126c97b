#include "features/memory_configuration/presentation/screens/memory_configuration_list_screen.h"

#include <QKeySequence>
#include <QLabel>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include "core/extensions/string_extensions.h"
#include "core/presentation/base/locale.h"
#include "core/presentation/widgets/base_heading.h"
#include "core/presentation/widgets/base_secondary_app_bar.h"
#include "core/presentation/widgets/custom_elevated_button.h"
#include "core/presentation/widgets/failure_toast.h"
#include "core/presentation/widgets/kit_painting.h"
#include "core/presentation/widgets/paged_list_model.h"
#include "core/presentation/widgets/search_field.h"
#include "core/presentation/widgets/standard_paged_child_builder_delegate.h"
#include "core/presentation/widgets/text_controller.h"
#include "core/routing/app_router.h"
#include "core/theme/text_styles.h"
#include "core/utils/async.h"
#include "core/utils/error_utils.h"
#include "features/memory_configuration/cubits/memory_configuration_cubits.h"
#include "features/memory_configuration/presentation/memory_configuration_routes.h"
#include "features/memory_configuration/presentation/widgets/card_row_delegate.h"
#include "features/memory_configuration/presentation/widgets/memory_card.h"
#include "services/memory_service.h"
#include "services/user_service.h"

namespace kelvora {

namespace {

const QString prefix = QStringLiteral("features.memory_configuration.presentation.screens.list.");

QString text(const QString &key)
{
    return kelvora::tr(prefix + key);
}

enum StatusKind { none, firstProgress, firstError, noItems, nextProgress, nextError };

StatusKind statusKind(const PagingControllerBase &controller)
{
    switch (controller.status()) {
    case PagingStatus::loadingFirstPage:
        return firstProgress;
    case PagingStatus::firstPageError:
        return firstError;
    case PagingStatus::noItemsFound:
        return noItems;
    case PagingStatus::subsequentPageError:
        return nextError;
    case PagingStatus::ongoing:
        return controller.isRequestPending() ? nextProgress : none;
    case PagingStatus::completed:
        return none;
    }
    return none;
}

// One page of the user's memories; the user is looked up only when not known yet.
QCoro::Task<> queryPage(std::shared_ptr<UserService> users, std::shared_ptr<MemoryService> memories, QString search,
                        int pageKey, std::optional<qint64> *userId, std::optional<QList<MemorySimple>> *page)
{
    if (!*userId) {
        const User me = co_await users->findMe();
        *userId = me.id;
    }
    FindAllRequest request;
    request.offset = pageKey - 1;
    request.filters = {{QStringLiteral("search"), search},
                       {QStringLiteral("remoteCodeSearch"), true},
                       {QStringLiteral("userId"), **userId}};
    QCoro::Task<QList<MemorySimple>> fetch = memories->findAll(std::move(request));
    page->emplace(co_await std::move(fetch));
}

} // namespace

MemoryConfigurationListScreen::MemoryConfigurationListScreen(MemoryConfigurationOrchestratorBloc *bloc,
                                                             std::shared_ptr<MemoryService> memories,
                                                             std::shared_ptr<UserService> users, QWidget *parent)
    : BaseSecondaryScreen(new BaseSecondaryAppBar(true, nullptr, [this] { requestBack(); }),
                          new BaseHeading(text(QStringLiteral("title")), text(QStringLiteral("subtitle"))), new QWidget,
                          nullptr, true, parent),
      m_bloc(bloc), m_memories(std::move(memories)), m_users(std::move(users)), m_cubit(new MemoryListCubit(this)),
      m_searchText(new TextController({}, this)), m_controller(new PagingController<MemorySimple>(1, this)),
      m_debounce(new QTimer(this)), m_seen(bloc->state())
{
    setObjectName(QStringLiteral("memoryConfigurationListScreen"));
    setOnBack([this] { goBack(); });
    auto *column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    m_search = new SearchField(m_searchText, text(QStringLiteral("text.search")), body());
    m_search->setObjectName(QStringLiteral("memorySearch"));
    onLanguageChange(m_search, [this] { m_search->setLabel(text(QStringLiteral("text.search"))); });
    column->addWidget(m_search);
    m_debounce->setSingleShot(true);
    m_debounce->setInterval(debounceMs);
    connect(m_debounce, &QTimer::timeout, this, &MemoryConfigurationListScreen::refresh);
    connect(m_search, &SearchField::changed, this, [this] { m_debounce->start(); });
    connect(m_search, &SearchField::editingComplete, this, [this] {
        m_debounce->stop();
        refresh();
    });

    m_statusBuilder = std::make_unique<StandardPagedChildBuilderDelegate<MemorySimple>>(
        nullptr, kelvora::tr(QStringLiteral("miscellaneous.lists.no_items_found")), [this] {
            if (m_controller->status() == PagingStatus::firstPageError)
                refresh();
            else
                m_controller->retryLastFailedRequest();
        });
    auto *rows = new CardRowDelegate(
        [this](const QModelIndex &index) -> QWidget * {
            const int row = index.data(PagedListModel::ItemRole).toInt();
            if (!index.isValid() || row >= m_controller->itemCount())
                return nullptr;
            const MemorySimple &m = m_controller->item(row);
            return new MemoryCard(m.name, m.address, QString::number(m.memoryType.size), m.memoryType.type,
                                  m_loading && m_selectedId == m.id, [] {});
        },
        16);
    m_view = new PagedItemView(new PagedListModel(m_controller), rows, body());
    m_view->setObjectName(QStringLiteral("memoryList"));
    m_view->viewport()->setAutoFillBackground(false);
    m_view->setFocusPolicy(Qt::NoFocus);
    connect(m_view, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        const int row = index.data(PagedListModel::ItemRole).toInt();
        if (index.isValid() && row < m_controller->itemCount())
            select(m_controller->item(row));
    });
    m_listColumn = new QVBoxLayout;
    m_listColumn->setSpacing(0);
    m_listColumn->addWidget(m_view, 1);
    column->addLayout(m_listColumn, 1);
    connect(m_controller, &PagingControllerBase::pageRequested, this,
            [this](const PageRequest &request) { runDetached(fetchPage(this, request)); });
    connect(m_controller, &PagingControllerBase::changed, this, &MemoryConfigurationListScreen::renderStatus);
    // The desktop's pull to refresh.
    auto *reload = new QShortcut(QKeySequence::Refresh, this);
    connect(reload, &QShortcut::activated, this, &MemoryConfigurationListScreen::refresh);

    if (m_bloc->state().connectionType != ConnectionType::internet) {
        auto *info = new QLabel(text(QStringLiteral("button.remote_code_search.info")), body());
        info->setObjectName(QStringLiteral("remoteSearchInfo"));
        info->setAlignment(Qt::AlignCenter);
        info->setWordWrap(true);
        info->setFont(TextStyles::captionLight.font());
        kit::setTextColor(info, kit::argb(0xFF91979D));
        column->addWidget(info);
        m_remoteSearch = new CustomElevatedButton(text(QStringLiteral("button.remote_code_search")),
                                                  kit::argb(0xFFE3F6EA), kit::argb(0xFF1B8A4B), std::nullopt, body());
        m_remoteSearch->setObjectName(QStringLiteral("remoteSearchButton"));
        connect(m_remoteSearch, &QAbstractButton::clicked, this, [this] {
            if (m_bloc && !isFinding())
                m_bloc->add(StartFindRemoteOperation{});
        });
        column->addWidget(m_remoteSearch);
    }
    connect(m_bloc, &StateHolderBase::stateChanged, this, &MemoryConfigurationListScreen::onBlocChanged);
    connect(m_cubit, &StateHolderBase::stateChanged, this, [this] {
        m_loading = m_cubit->state().status == MemoryListStatus::loading;
        m_view->viewport()->update();
    });
    renderRemoteSearch();
    renderStatus();
}

MemoryConfigurationListScreen::~MemoryConfigurationListScreen() = default;

void MemoryConfigurationListScreen::showEvent(QShowEvent *event)
{
    BaseSecondaryScreen::showEvent(event);
    // The list asks for its first page when it first shows; until that page
    // lands its place holds the spinner, so the screen asks for it.
    m_controller->start();
}

bool MemoryConfigurationListScreen::isFinding() const
{
    const FindRemoteStatus status = m_bloc ? m_bloc->state().findRemoteStatus : FindRemoteStatus::initial;
    return status == FindRemoteStatus::connecting || status == FindRemoteStatus::inProgress;
}

void MemoryConfigurationListScreen::goBack()
{
    // A radio search holds the board: the screen stays until it ends.
    if (isFinding())
        return;
    if (AppRouter *router = AppRouter::of(this))
        router->pop();
}

void MemoryConfigurationListScreen::refresh()
{
    m_controller->refresh();
}

void MemoryConfigurationListScreen::renderRemoteSearch()
{
    if (!m_remoteSearch || !m_bloc)
        return;
    const FindRemoteStatus status = m_bloc->state().findRemoteStatus;
    if (status == FindRemoteStatus::connecting)
        m_remoteSearch->setLabel(text(QStringLiteral("button.remote_code_search.connecting")));
    else if (status == FindRemoteStatus::inProgress)
        m_remoteSearch->setLabel(text(QStringLiteral("button.remote_code_search.searching")));
    else
        m_remoteSearch->setLabel(text(QStringLiteral("button.remote_code_search")));
    m_remoteSearch->setLoading(isFinding());
}

void MemoryConfigurationListScreen::onBlocChanged()
{
    if (!m_bloc)
        return;
    const MemoryConfigurationOrchestratorState state = m_bloc->state();
    const MemoryConfigurationOrchestratorState previous = std::exchange(m_seen, state);
    if (state.findRemoteStatus == previous.findRemoteStatus)
        return;
    renderRemoteSearch();
    if (state.error && state.error != previous.error)
        showFailureToast(*state.error);
    if (state.findRemoteStatus == FindRemoteStatus::success && state.foundRemote) {
        m_debounce->stop();
        m_searchText->setText(state.foundRemote->code);
        refresh();
    }
}

void MemoryConfigurationListScreen::renderStatus()
{
    const StatusKind kind = statusKind(*m_controller);
    const bool inPlace = kind == firstProgress || kind == firstError || kind == noItems;
    m_view->setVisible(!inPlace);
    if (kind == m_statusKind)
        return;
    m_statusKind = kind;
    if (m_status) {
        m_status->hide();
        m_status->deleteLater();
        m_status = nullptr;
    }
    switch (kind) {
    case firstProgress:
        m_status = m_statusBuilder->firstPageProgress(body());
        break;
    case firstError:
        m_status = m_statusBuilder->firstPageError(body());
        break;
    case noItems:
        m_status = m_statusBuilder->noItemsFound(body());
        break;
    case nextProgress:
        m_status = m_statusBuilder->newPageProgress(body());
        break;
    case nextError:
        m_status = m_statusBuilder->newPageError(body());
        break;
    case none:
        break;
    }
    if (m_status)
        m_listColumn->addWidget(m_status, inPlace ? 1 : 0);
}

QCoro::Task<> MemoryConfigurationListScreen::fetchPage(QPointer<MemoryConfigurationListScreen> self,
                                                       PageRequest request)
{
    const QString search = self->m_searchText->text().trimmed();
    std::shared_ptr<MemoryService> memories = self->m_memories;
    std::shared_ptr<UserService> users = self->m_users;
    std::optional<qint64> userId = self->m_userId;
    std::optional<QList<MemorySimple>> page;
    QCoro::Task<> work = ErrorUtils::runWithErrorHandling(
        queryPage(std::move(users), std::move(memories), search, request.pageKey, &userId, &page),
        [self, request](const CustomException &failure, const ApiError *) {
            if (self)
                self->m_controller->setError(request, failure.clone());
        });
    co_await std::move(work);
    if (!self || !page)
        co_return;
    self->m_userId = userId;
    if (page->isEmpty())
        self->m_controller->appendLastPage(request, {});
    else
        self->m_controller->appendPage(request, *page, request.pageKey + 1);
}

void MemoryConfigurationListScreen::select(const MemorySimple &memory)
{
    // A second tap while a memory loads is ignored: one selection, one screen.
    if (m_loading)
        return;
    m_selectedId = memory.id;
    m_loading = true;
    m_view->viewport()->update();
    runDetached(load(this, memory.id));
}

QCoro::Task<> MemoryConfigurationListScreen::load(QPointer<MemoryConfigurationListScreen> self, qint64 id)
{
    QPointer<MemoryListCubit> cubit = self->m_cubit;
    QCoro::Task<> work = cubit->loadMemory(id);
    co_await std::move(work);
    if (!self)
        co_return;
    self->m_loading = false;
    self->m_view->viewport()->update();
    const MemoryListState state = self->m_cubit->state();
    if (state.status != MemoryListStatus::success) {
        if (state.error)
            showFailureToast(*state.error);
        co_return;
    }
    AppRouter *router = AppRouter::of(self);
    if (!router || !self->m_bloc)
        co_return;
    if (self->m_bloc->state().connectionType == ConnectionType::internet)
        router->push(MemoryConfigurationRemotesSummaryRoute(self->m_bloc));
    else
        router->push(MemoryConfigurationRemotesAddRoute(self->m_bloc, false));
}

} // namespace kelvora
