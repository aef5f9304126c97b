/*
 * Lists the user's gateways through a paging controller, loading each page with the injected
 * FindGateways coroutine and filtering by the trimmed search text. Typing restarts a debounce
 * timer that reloads when it fires; Enter and the refresh shortcut reload at once. Each
 * pageRequested starts a detached loadPage, and tapping a card starts a detached probeGateway
 * through InternetDiscoveryUtils. m_probing holds the gateway being probed, so only one probe runs
 * at a time and its card shows a spinner. Both coroutines take a QPointer and return without
 * touching the screen if it was destroyed while they waited.
 */
#include "features/control_boards_discovery/presentation/screens/control_boards_discovery_internet_screen.h"

#include <QEvent>
#include <QLineEdit>
#include <QShortcut>
#include <QVBoxLayout>

#include "core/exceptions/failures/unknown_failure.h"
#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/base_heading.h"
#include "core/presentation/widgets/base_secondary_app_bar.h"
#include "core/presentation/widgets/paged_item_list.h"
#include "core/presentation/widgets/search_field.h"
#include "core/presentation/widgets/standard_paged_child_builder_delegate.h"
#include "core/presentation/widgets/text_controller.h"
#include "core/routing/app_router.h"
#include "core/utils/async.h"
#include "features/control_boards_discovery/internet_discovery_utils.h"
#include "features/control_boards_discovery/presentation/discovery_navigation.h"
#include "features/control_boards_discovery/presentation/widgets/gateway_card.h"

namespace kelvora {

namespace {
const QString prefix = QStringLiteral("features.control_boards_discovery.presentation.screens.internet.");

QString text(const char *key)
{
    return kelvora::tr(prefix + QLatin1String(key));
}
} // namespace

ControlBoardsDiscoveryInternetScreen::ControlBoardsDiscoveryInternetScreen(
    FindGateways findGateways, std::shared_ptr<InternetDiscoveryUtils> utils, QWidget *parent)
    : BaseSecondaryScreen(new BaseSecondaryAppBar(true), new BaseHeading(text("title"), text("subtitle")), new QWidget,
                          nullptr, true, parent),
      m_findGateways(std::move(findGateways)), m_utils(std::move(utils)), m_text(new TextController(QString(), this)),
      m_search(new SearchField(m_text, kelvora::tr(QStringLiteral("miscellaneous.texts.search")), body())),
      m_controller(new PagingController<GatewaySimple>(1, this))
{
    setObjectName(QStringLiteral("discoveryInternetScreen"));
    m_search->setObjectName(QStringLiteral("gatewaySearch"));
    m_delegate = std::make_shared<StandardPagedChildBuilderDelegate<GatewaySimple>>(
        [this](QWidget *parent, const GatewaySimple &gateway, int) -> QWidget * {
            return new GatewayCard(
                gateway, [this, gateway] { select(gateway); }, m_probing == gateway.id, parent);
        },
        noItemsText(), [this] { reload(); });
    m_list = new PagedItemList(m_controller, m_delegate, body());
    m_list->setObjectName(QStringLiteral("gatewayList"));
    m_list->setSpacing(8);
    m_list->setPadding(QMargins(4, 4, 4, 4));

    auto *column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(m_search);
    column->addWidget(m_list, 1);

    m_debounce.setSingleShot(true);
    m_debounce.setInterval(searchDelay);
    connect(&m_debounce, &QTimer::timeout, this, &ControlBoardsDiscoveryInternetScreen::reload);
    // Each change restarts the timer, so a reload happens searchDelay after the last keystroke.
    connect(m_search, &SearchField::changed, this, [this] { m_debounce.start(); });
    connect(m_search, &SearchField::editingComplete, this, [this] {
        // Stopping the timer keeps a pending debounce from reloading a second time after Enter.
        m_debounce.stop();
        reload();
    });
    // A desktop's pull-to-refresh.
    auto *refresh = new QShortcut(QKeySequence::Refresh, this);
    connect(refresh, &QShortcut::activated, this, &ControlBoardsDiscoveryInternetScreen::reload);
    connect(m_controller, &PagingControllerBase::pageRequested, this,
            [this](const PageRequest &request) { runDetached(loadPage(this, request)); });
}

ControlBoardsDiscoveryInternetScreen::~ControlBoardsDiscoveryInternetScreen() = default;

QString ControlBoardsDiscoveryInternetScreen::noItemsText() const
{
    // A search of only spaces trims to empty and shows the initial prompt; any other text shows
    // the no-items-found text.
    return m_text->text().trimmed().isEmpty() ? text("list.initial") : text("list.no_items_found");
}

void ControlBoardsDiscoveryInternetScreen::reload()
{
    // The empty-state text is updated first so it matches the search that the refresh will run.
    m_delegate->setNoItemsFoundText(noItemsText());
    m_controller->refresh();
}

QCoro::Task<> ControlBoardsDiscoveryInternetScreen::loadPage(QPointer<ControlBoardsDiscoveryInternetScreen> self,
                                                             PageRequest request)
{
    FindAllRequest find;
    // The offset advances by one per page: keys 1, 2 and 3 send offsets 0, 1 and 2, because each
    // next key is pageKey + 1.
    find.offset = request.pageKey - 1;
    // Reads the screen before the first co_await, while the call still comes straight from the
    // pageRequested handler.
    find.filters = {{QStringLiteral("search"), self->m_text->text().trimmed()}};
    QCoro::Task<QList<GatewaySimple>> loading = self->m_findGateways(std::move(find));
    std::optional<QList<GatewaySimple>> page;
    FailurePtr failure;
    // A CustomException is kept through clone(); any other std::exception becomes an
    // UnknownFailure carrying its what() text.
    try {
        page = co_await std::move(loading);
    } catch (const CustomException &error) {
        failure = error.clone();
    } catch (const std::exception &error) {
        failure = std::make_shared<UnknownFailure>(QString::fromUtf8(error.what()));
    }
    // The screen may have been destroyed while the request was pending.
    if (!self)
        co_return;
    // No page means a failure; an empty page ends the list; otherwise the page is appended with
    // the next key.
    if (!page)
        self->m_controller->setError(request, failure);
    else if (page->isEmpty())
        self->m_controller->appendLastPage(request, {});
    else
        self->m_controller->appendPage(request, *page, request.pageKey + 1);
}

void ControlBoardsDiscoveryInternetScreen::select(const GatewaySimple &gateway)
{
    // One probe at a time; taps on other cards are ignored until the current probe finishes.
    if (m_probing)
        return;
    m_probing = gateway.id;
    setCardBusy(gateway.id, true);
    runDetached(probeGateway(this, m_utils, gateway));
}

QCoro::Task<> ControlBoardsDiscoveryInternetScreen::probeGateway(QPointer<ControlBoardsDiscoveryInternetScreen> self,
                                                                 std::shared_ptr<InternetDiscoveryUtils> utils,
                                                                 GatewaySimple gateway)
{
    // utils is a shared_ptr held by the coroutine, so it stays alive across this await even if the
    // screen does not.
    const GatewayProbe probe = co_await utils->handleGatewaySelection(gateway);
    if (!self)
        co_return;
    // A gateway whose module did not answer opens nothing, without a message.
    AppRouter *router = AppRouter::of(self);
    // A push rather than a replace, so going back returns to this list.
    if (probe.eeprom && router)
        router->push(connectionRouteFor(gateway, probe));
    // Clears the probe and the spinner whether or not a route was opened.
    self->m_probing.reset();
    self->setCardBusy(gateway.id, false);
}

void ControlBoardsDiscoveryInternetScreen::setCardBusy(const QString &gatewayId, bool busy)
{
    // Finds the card by the object name GatewayCard gives itself; if that card is no longer built,
    // for example after a refresh, nothing happens.
    if (auto *card = m_list->findChild<GatewayCard *>(QStringLiteral("gatewayCard_") + gatewayId))
        card->setBusy(busy);
}

void ControlBoardsDiscoveryInternetScreen::retranslate()
{
    // Checks the heading for null before retitling it.
    if (auto *heading = this->heading()) {
        heading->setTitle(text("title"));
        heading->setSubtitle(text("subtitle"));
    }
    m_search->setLabel(kelvora::tr(QStringLiteral("miscellaneous.texts.search")));
}

void ControlBoardsDiscoveryInternetScreen::changeEvent(QEvent *event)
{
    BaseSecondaryScreen::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

} // namespace kelvora
