/*
 * Shows the saved memories as a searchable, paged list of cards; choosing one loads it through the
 * cubit and moves on. select() sets m_selectedId and m_loading, and the row delegate reads them to
 * show a loading card; load() clears m_loading when the cubit returns. When the connection is not
 * internet, a remote-search button sends StartFindRemoteOperation to the orchestrator.
 * onBlocChanged() follows changes in the find status: it relabels the button, shows errors, and on
 * success puts the found code into the search and reloads. Back is refused while a find runs.
 */
#include "features/memory_configuration/presentation/screens/memory_configuration_list_screen.h"

#include <QKeySequence>
#include <QLabel>
#include <QShortcut>
#include <QVBoxLayout>

#include "core/extensions/string_extensions.h"
#include "core/presentation/base/locale.h"
#include "core/presentation/widgets/base_heading.h"
#include "core/presentation/widgets/base_secondary_app_bar.h"
#include "core/presentation/widgets/custom_elevated_button.h"
#include "core/presentation/widgets/failure_toast.h"
#include "core/presentation/widgets/kit_painting.h"
#include "core/presentation/widgets/paged_item_list.h"
#include "core/presentation/widgets/paged_list_model.h"
#include "core/presentation/widgets/search_field.h"
#include "core/presentation/widgets/text_controller.h"
#include "core/routing/app_router.h"
#include "core/theme/text_styles.h"
#include "core/utils/async.h"
#include "features/memories/presentation/widgets/memory_list.h"
#include "features/memory_configuration/bloc/memory_configuration_cubits.h"
#include "features/memory_configuration/bloc/memory_configuration_orchestrator_bloc.h"
#include "features/memory_configuration/memory_configuration_flow.h"
#include "features/memory_configuration/presentation/memory_configuration_routes.h"
#include "features/memory_configuration/presentation/widgets/card_row_delegate.h"
#include "features/memory_configuration/presentation/widgets/memory_card.h"

namespace kelvora {

namespace {
// Every key on this screen shares this prefix, so text("title") looks up
// "features.memory_configuration.presentation.screens.list.title".
const QString prefix = QStringLiteral("features.memory_configuration.presentation.screens.list.");

QString text(const QString &key)
{
    return kelvora::tr(prefix + key);
}
} // namespace

MemoryConfigurationListScreen::MemoryConfigurationListScreen(std::shared_ptr<MemoryConfigurationFlow> flow,
                                                             SavedMemories memories, MemoryListCubit *cubit,
                                                             QWidget *parent)
    : BaseSecondaryScreen(new BaseSecondaryAppBar(true, nullptr, [this] { requestBack(); }),
                          new BaseHeading(text(QStringLiteral("title")), text(QStringLiteral("subtitle"))), new QWidget,
                          nullptr, true, parent),
      m_flow(std::move(flow)), m_bloc(m_flow->orchestrator()), m_cubit(cubit)
{
    setObjectName(QStringLiteral("memoryConfigurationListScreen"));
    // Reparenting makes Qt delete the cubit together with the screen.
    m_cubit->setParent(this);
    // The back handler is goBack(), so leaving is subject to its isFinding() check.
    setOnBack([this] { goBack(); });
    auto *column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    m_list = new MemoryList(
        [memories](int pageKey, QString search) {
            return SavedMemories::page(memories, pageKey, std::move(search), true);
        },
        [this](const PagingController<MemorySimple> *controller) {
            return new CardRowDelegate(
                [this, controller](const QModelIndex &index) -> QWidget * {
                    // The item row comes from ItemRole, not index.row(), and is checked against
                    // the controller's item count, so an invalid or stale index yields no widget.
                    const int row = index.data(PagedListModel::ItemRole).toInt();
                    if (!index.isValid() || row >= controller->itemCount())
                        return nullptr;
                    const MemorySimple &m = controller->item(row);
                    // Only the card whose id matches m_selectedId shows loading, and only while
                    // m_loading is set. The card's own tap callback does nothing, because taps
                    // arrive through memoryTapped, which is connected to select() below.
                    return new MemoryCard(m.name, m.address, QString::number(m.memoryType.size), m.memoryType.type,
                                          m_loading && m_selectedId == m.id, [] {});
                },
                16);
        },
        text(QStringLiteral("text.search")), 0, body());
    searchField()->setObjectName(QStringLiteral("memorySearch"));
    // The label is set again on each language change, since the one passed to the constructor is
    // translated only once.
    onLanguageChange(searchField(), [this] { searchField()->setLabel(text(QStringLiteral("text.search"))); });
    listView()->setObjectName(QStringLiteral("memoryList"));
    listView()->viewport()->setAutoFillBackground(false);
    listView()->setRingMargins(QMargins(0, 0, 0, 16), 16);
    connect(m_list, &MemoryList::memoryTapped, this, &MemoryConfigurationListScreen::select);
    column->addWidget(m_list, 1);
    // The desktop's pull to refresh.
    auto *reload = new QShortcut(QKeySequence::Refresh, this);
    connect(reload, &QShortcut::activated, this, &MemoryConfigurationListScreen::refresh);

    // Remote search is offered only when the connection is not internet; otherwise m_remoteSearch
    // stays nullptr, which renderRemoteSearch() checks for.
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
            // A click while a find is connecting or running starts no second operation.
            if (!isFinding())
                m_bloc->add(StartFindRemoteOperation{});
        });
        column->addWidget(m_remoteSearch);
    }
    m_bloc->onTransition(this, [this](const auto &change) { onBlocChanged(change); });
    connect(m_cubit, &StateHolderBase::stateChanged, this, [this] {
        // m_loading also follows the cubit's own status; the viewport repaint makes the delegate
        // rebuild the cards with the new flag.
        m_loading = m_cubit->state().status == MemoryListStatus::loading;
        listView()->viewport()->update();
    });
    // Sets the button label to match the state that already exists at construction.
    renderRemoteSearch();
}

MemoryConfigurationListScreen::~MemoryConfigurationListScreen() = default;

PagingController<MemorySimple> *MemoryConfigurationListScreen::controller() const
{
    return m_list->controller();
}

PagedItemView *MemoryConfigurationListScreen::listView() const
{
    return m_list->view();
}

SearchField *MemoryConfigurationListScreen::searchField() const
{
    return m_list->searchField();
}

TextController *MemoryConfigurationListScreen::searchText() const
{
    return m_list->searchText();
}

QWidget *MemoryConfigurationListScreen::statusWidget() const
{
    return m_list->items()->statusWidget();
}

bool MemoryConfigurationListScreen::isFinding() const
{
    const FindRemoteStatus status = m_bloc->state().findRemoteStatus;
    // Only connecting and inProgress count as finding; success or any other status frees the
    // button and back navigation.
    return status == FindRemoteStatus::connecting || status == FindRemoteStatus::inProgress;
}

void MemoryConfigurationListScreen::goBack()
{
    // A radio search holds the board: the screen stays until it ends.
    if (isFinding())
        return;
    // With no router above the screen, back does nothing.
    if (AppRouter *router = AppRouter::of(this))
        router->pop();
}

void MemoryConfigurationListScreen::refresh()
{
    m_list->refresh();
}

void MemoryConfigurationListScreen::renderRemoteSearch()
{
    if (!m_remoteSearch)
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

void MemoryConfigurationListScreen::onBlocChanged(
    const StateHolder<MemoryConfigurationOrchestratorState>::Transition &change)
{
    const MemoryConfigurationOrchestratorState &state = change.current;
    const MemoryConfigurationOrchestratorState &previous = change.previous;
    // Only transitions that change the find status are handled, so an error that arrives with an
    // unchanged status shows no toast here.
    if (state.findRemoteStatus == previous.findRemoteStatus)
        return;
    renderRemoteSearch();
    // The toast appears only when the error is present and differs from the previous one, so a
    // repeated transition does not show the same error twice.
    if (state.error && state.error != previous.error)
        showFailureToast(*state.error);
    if (state.findRemoteStatus == FindRemoteStatus::success && state.foundRemote) {
        // The found remote's code becomes the search text, and refresh() reloads the list filtered
        // by it.
        searchText()->setText(state.foundRemote->code);
        refresh();
    }
}

void MemoryConfigurationListScreen::select(const MemorySimple &memory)
{
    // A second tap while a memory loads is ignored: one selection, one screen.
    if (m_loading)
        return;
    // The id and flag are set before the load starts, so the next repaint already shows that card
    // loading.
    m_selectedId = memory.id;
    m_loading = true;
    listView()->viewport()->update();
    // Passing this as a QPointer lets load() detect that the screen closed during the await.
    runDetached(load(this, memory.id));
}

QCoro::Task<> MemoryConfigurationListScreen::load(QPointer<MemoryConfigurationListScreen> self, qint64 id)
{
    QPointer<MemoryListCubit> cubit = self->m_cubit;
    co_await cubit->loadMemory(id);
    // The screen may have been closed while the memory loaded.
    if (!self)
        co_return;
    self->m_loading = false;
    self->listView()->viewport()->update();
    const MemoryListState state = self->m_cubit->state();
    // On any status other than success, the screen stays put and shows the cubit's error if there
    // is one.
    if (state.status != MemoryListStatus::success) {
        if (state.error)
            showFailureToast(*state.error);
        co_return;
    }
    AppRouter *router = AppRouter::of(self);
    if (!router)
        co_return;
    // On internet the route goes to the remotes summary; otherwise it goes to adding remotes, with
    // the import option off.
    if (self->m_bloc->state().connectionType == ConnectionType::internet)
        router->push(MemoryConfigurationRemotesSummaryRoute(self->m_flow->visit()));
    else
        router->push(MemoryConfigurationRemotesAddRoute(self->m_flow->visit(), false));
}

} // namespace kelvora
