/*
 * Runs the start-up synchronisation once and switches a stacked layout between a progress page, a
 * retry page and a report page as the bloc's state changes. The run starts on the first show or,
 * if the router already holds the screen, on the first event-loop turn, and begin() allows only
 * one start. When offline or no longer held, the screen goes home without syncing. A clean report
 * also goes home, while a report with news waits for continue.
 */
#include "features/sync/presentation/screens/sync_screen.h"

#include <QEvent>
#include <QLabel>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "core/extensions/string_extensions.h"
#include "core/network/network_info.h"
#include "core/presentation/base/focus_offer.h"
#include "core/presentation/widgets/custom_primary_button.h"
#include "core/presentation/widgets/retry_error.h"
#include "core/routing/app_router.h"
#include "core/routing/app_routes.h"
#include "core/theme/text_styles.h"
#include "core/utils/async.h"
#include "core/utils/failure_message.h"
#include "features/sync/bloc/sync_bloc.h"
#include "features/sync/presentation/widgets/sync_animation.h"
#include "features/sync/presentation/widgets/sync_report_view.h"

namespace kelvora {

namespace {
const QString titleKey = QStringLiteral("features.sync.presentation.screens.sync.title");
const QString errorTitleKey = QStringLiteral("miscellaneous.toasts.error.title");
} // namespace

SyncScreen::SyncScreen(std::function<QCoro::Task<SyncReport>()> syncAll,
                       std::shared_ptr<ConnectivitySource> connectivity, QWidget *parent)
    : BaseScreen(parent), m_connectivity(std::move(connectivity)), m_bloc(new SyncBloc(std::move(syncAll), this))
{
    setObjectName(QStringLiteral("syncScreen"));
    // A plain screen: no bar.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    auto *pages = new QWidget(this);
    m_pages = new QStackedLayout(pages);
    column->addWidget(pages, 1);

    m_progress = new QWidget(pages);
    auto *progress = new QVBoxLayout(m_progress);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->setSpacing(16);
    progress->addStretch(1);
    m_animation = new SyncAnimation(250, m_progress);
    progress->addWidget(m_animation, 0, Qt::AlignHCenter);
    m_title = new QLabel(m_progress);
    m_title->setObjectName(QStringLiteral("syncTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    m_title->setFont(TextStyles::titleHeavy.font());
    progress->addWidget(m_title);
    progress->addStretch(1);
    m_pages->addWidget(m_progress);

    // Retry adds the event straight to the bloc, skipping the connection check.
    m_retry = new RetryError(
        QString(), [this] { m_bloc->add(SyncStarted{}); }, pages);
    m_retry->setObjectName(QStringLiteral("syncRetryError"));
    m_pages->addWidget(m_retry);

    m_report = new SyncReportView([this] { goHome(); }, pages);
    m_pages->addWidget(m_report);

    connect(m_bloc, &SyncBloc::stateChanged, this, &SyncScreen::render);
    // Before any run the state is initial, so the progress page shows.
    render();
    // Covered by another screen before its first frame (a link at start), it runs all the same.
    QTimer::singleShot(0, this, [this] {
        if (AppRouter *router = AppRouter::of(this); router && router->holds(this))
            begin();
    });
}

SyncScreen::~SyncScreen()
{
    // Closed here, before Qt deletes it as a child of the screen.
    m_bloc->close();
}

void SyncScreen::showEvent(QShowEvent *event)
{
    BaseScreen::showEvent(event);
    begin();
}

void SyncScreen::begin()
{
    // showEvent runs on every show, and the constructor's timer may call this too, so only the
    // first call counts.
    if (m_started)
        return;
    m_started = true;
    // After the first frame is drawn.
    QTimer::singleShot(0, this, [this] { runDetached(start(this)); });
}

bool SyncScreen::isStillShown() const
{
    // A screen the router holds counts as shown even when covered; without a router, visibility
    // decides.
    const AppRouter *router = AppRouter::of(this);
    return router ? router->holds(this) : isVisible();
}

QCoro::Task<> SyncScreen::start(QPointer<SyncScreen> self)
{
    NetworkInfo networkInfo(self->m_connectivity);
    const bool online = co_await networkInfo.checkConnection();
    // The screen may close while the check is pending.
    if (!self)
        co_return;
    if (online && self->isStillShown())
        self->m_bloc->add(SyncStarted{});
    else
        self->goHome();
}

void SyncScreen::render()
{
    const SyncState &state = m_bloc->state();
    m_title->setText(kelvora::tr(titleKey));
    if (state.status == SyncStatus::failure) {
        // A failure without an exception shows the generic error title.
        m_retry->setMessage(state.exception ? failureMessage(state.exception) : kelvora::tr(errorTitleKey));
        m_pages->setCurrentWidget(m_retry);
    } else if (state.status == SyncStatus::success && !state.report.isClean()) {
        m_report->setReport(state.report);
        // Read before switching, so focus is offered only when the report first appears, not on
        // later renders such as a language change.
        const bool shown = m_pages->currentWidget() == m_report;
        m_pages->setCurrentWidget(m_report);
        // Enter leads on from the report as soon as it shows.
        setDefaultButton(m_report->continueButton());
        if (!shown)
            offerFocus(this, m_report->continueButton());
    } else {
        m_pages->setCurrentWidget(m_progress);
    }
    // A clean success goes home at once; initial and loading stay on the progress page.
    if (state.status == SyncStatus::success && state.report.isClean())
        goHome();
}

void SyncScreen::goHome()
{
    // Home takes the place of this screen and of all under it, so this screen
    // can never be returned to; a screen opened above it meanwhile stays.
    AppRouter *router = AppRouter::of(this);
    // The flag keeps a second call, for example from start and then render, from replacing the
    // screen twice.
    if (m_wentHome || !router || !router->holds(this))
        return;
    m_wentHome = true;
    router->replaceScreen(this, {HomeRoute()}, true);
}

void SyncScreen::changeEvent(QEvent *event)
{
    BaseScreen::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        render();
}

} // namespace kelvora
