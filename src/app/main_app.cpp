/*
 * Builds the root widget: a stacked layout holds the router's view and an error label. The
 * localisation layer's translation events bring the router's view back and start the router; a
 * load failure puts its error text in the label instead. The constructor takes each optional
 * service from the global locator only when it is registered, wires sign-in, Bluetooth-loss and
 * application-state signals, and sets up the close guard and the unfinished-write notice. Periodic
 * sync starts detached and is stopped by the destructor. The content-shown property is set when
 * the error label or a first screen appears.
 */
#include "app/main_app.h"

#include "app/abi/kelvora_app_abi.h"

#include <cstdio>

#include <QApplication>
#include <QLabel>
#include <QStackedLayout>

#include "app/routing/auth_notifier.h"
#include "app/routing/router_options.h"
#include "app/unfinished_writes_notice.h"
#include "app/window_close_guard.h"
#include "core/background/periodic_sync_hooks.h"
#include "core/config/notification_config.h"
#include "core/di/service_locator.h"
#include "core/extensions/string_extensions.h"
#include "core/localization/localization_layer.h"
#include "core/localization/translation_cache_service.h"
#include "core/network/api_client.h"
#include "core/platform/notification_plugin.h"
#include "core/presentation/base/locale.h"
#include "core/presentation/base/tap_outside_focus.h"
#include "core/presentation/widgets/toast.h"
#include "core/routing/app_router.h"
#include "core/utils/async.h"
#include "core/utils/error_hooks.h"
#include "services/auth_status_source.h"
#include "services/bluetooth_service.h"
#include "services/device_write_journal.h"
#include "services/locale_service.h"
#include "services/memory_service.h"
#include "services/user_service.h"

namespace kelvora {

namespace {
// Null when the service is not registered; the localisation layer then gets a null cache.
std::shared_ptr<TranslationCacheService> translationCache()
{
    if (!serviceLocator().isRegistered<TranslationCacheService>())
        return {};
    return serviceLocator().getShared<TranslationCacheService>();
}

std::shared_ptr<ApiClient> apiClient()
{
    return serviceLocator().isRegistered<ApiClient>() ? serviceLocator().getShared<ApiClient>() : nullptr;
}

// Null when no sync hooks are registered; every caller checks this.
PeriodicSyncHooks *periodicSync()
{
    return serviceLocator().isRegistered<PeriodicSyncHooks>() ? &serviceLocator().get<PeriodicSyncHooks>() : nullptr;
}

// Maps Qt's four application states one to one; any other value becomes inactive.
AppLifecycleState lifecycleState(Qt::ApplicationState state)
{
    switch (state) {
    case Qt::ApplicationActive:
        return AppLifecycleState::resumed;
    case Qt::ApplicationInactive:
        return AppLifecycleState::inactive;
    case Qt::ApplicationHidden:
        return AppLifecycleState::hidden;
    case Qt::ApplicationSuspended:
        return AppLifecycleState::paused;
    }
    return AppLifecycleState::inactive;
}
} // namespace

// Delegates to the router constructor with a router built from appRouterOptions.
MainApp::MainApp(QWidget *parent) : MainApp(new AppRouter(appRouterOptions()), parent) {}

MainApp::MainApp(AppRouter *router, QWidget *parent)
    : QWidget(parent), m_router(router), m_notifier(new AuthNotifier(this)),
      m_localization(new LocalizationLayer(translationCache(), apiClient(), this)), m_layers(new QStackedLayout(this)),
      m_errorPanel(new QLabel(this))
{
    setObjectName(QStringLiteral("mainApp"));
    // Reparenting makes this widget the router's owner, as the header promises.
    m_router->setParent(this);
    // Without an API client, baseUrl() stays empty.
    if (serviceLocator().isRegistered<ApiClient>())
        m_baseUrl = serviceLocator().get<ApiClient>().baseUrl();

    m_errorPanel->setObjectName(QStringLiteral("translationsErrorPanel"));
    m_errorPanel->setAlignment(Qt::AlignCenter);
    m_errorPanel->setWordWrap(true);
    m_errorPanel->setStyleSheet(QStringLiteral("background: #FFB00020; color: #FFFFFF; padding: 16px;"));
    m_layers->setContentsMargins(0, 0, 0, 0);
    // The router's view is added first, so it is the page shown until a load failure switches to
    // the label.
    m_layers->addWidget(m_router->view());
    m_layers->addWidget(m_errorPanel);

    // Every sign-in change re-runs the route guards; only an expired session also resets the
    // stack, below.
    connect(m_notifier, &AuthNotifier::changed, m_router, &AppRouter::reevaluateGuards);
    if (serviceLocator().isRegistered<AuthStatusSource>())
        connect(&serviceLocator().get<AuthStatusSource>(), &AuthStatusSource::statusChanged, this,
                &MainApp::onAuthenticationStatus);
    connect(m_localization, &LocalizationLayer::translationsChanged, this, &MainApp::onTranslationsChanged);
    connect(m_localization, &LocalizationLayer::loadFailed, this, [this](const QString &error) {
        // No table to translate with: the failure's own text in place of the application.
        m_errorPanel->setText(error);
        m_layers->setCurrentWidget(m_errorPanel);
        setProperty(KELVORA_CONTENT_SHOWN_PROPERTY, true);
    });
    // A stack change sets the property only when a screen is actually current, so an empty stack
    // does not count as shown.
    connect(m_router, &AppRouter::stackChanged, this, [this] {
        if (m_router->currentScreen())
            setProperty(KELVORA_CONTENT_SHOWN_PROPERTY, true);
    });
    // The earlier build's server process can be gone for the run: the user learns it here, and why.
    if (serviceLocator().isRegistered<BluetoothService>())
        connect(&serviceLocator().get<BluetoothService>(), &BluetoothService::bluetoothLost, this,
                [](const QString &reason) {
                    CustomToast::show(
                        ToastType::error, kelvora::tr(QStringLiteral("miscellaneous.toasts.error.title")),
                        kelvora::tr(QStringLiteral("failures.bluetooth_lost"), {{QStringLiteral("reason"), reason}}));
                });
    // Closing the window while a device write runs, or with an unsaved edit, asks first; the
    // next start tells what a write cut short may have left.
    std::shared_ptr<DeviceWriteJournal> writes = serviceLocator().isRegistered<DeviceWriteJournal>()
                                                     ? serviceLocator().getShared<DeviceWriteJournal>()
                                                     : nullptr;
    // The guard gets a copy of the journal pointer before the notice takes it by move. The pointer
    // may be null when no journal is registered.
    new WindowCloseGuard(this, m_router, writes);
    new UnfinishedWritesNotice(
        m_router,
        {.writes = std::move(writes),
         .memories =
             serviceLocator().isRegistered<MemoryService>() ? serviceLocator().getShared<MemoryService>() : nullptr,
         .users = serviceLocator().isRegistered<UserService>() ? serviceLocator().getShared<UserService>() : nullptr},
        this);
    // Forwarded to periodic sync as lifecycle states.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &MainApp::onApplicationStateChanged);
    qApp->installEventFilter(new TapOutsideReleasesFocus(this, this));

    // The languages the cloud offers are the ones the layer may pick.
    if (serviceLocator().isRegistered<LocaleService>()) {
        LocaleService *locales = &serviceLocator().get<LocaleService>();
        // Applied now and again on each localesChanged, so the layer always holds the cloud's
        // current codes.
        m_localization->setSupportedLanguages(locales->codes());
        connect(locales, &LocaleService::localesChanged, m_localization,
                [this, locales] { m_localization->setSupportedLanguages(locales->codes()); });
    }

    // Started detached, so the constructor does not wait for notifications or sync.
    runDetached(initializePeriodicSync());
    // Started last, after every connection above exists, so anything the layer emits reaches its
    // slots.
    m_localization->start();
}

MainApp::~MainApp()
{
    qApp->removeEventFilter(this);
    // Stops sync only when hooks are registered.
    if (PeriodicSyncHooks *sync = periodicSync())
        sync->stopPeriodicSync();
}

// Notifications are set up first; sync is initialised and started only when hooks exist. Any
// exception, including a missing notification plugin, is printed to standard output and flushed,
// and the task ends normally.
QCoro::Task<> MainApp::initializePeriodicSync()
{
    try {
        auto plugin = serviceLocator().getShared<NotificationPlugin>();
        co_await initializeNotifications(plugin);
        if (PeriodicSyncHooks *sync = periodicSync()) {
            co_await sync->initialize(plugin);
            co_await sync->startPeriodicSync();
        }
    } catch (...) {
        std::printf("Error initializing periodic sync: %s\n",
                    qPrintable(ErrorHooks::describe(std::current_exception())));
        std::fflush(stdout);
    }
}

// This runs on every translations change, not just the first, so each time the router's view
// replaces the error panel and start() is called again.
void MainApp::onTranslationsChanged()
{
    m_layers->setCurrentWidget(m_router->view());
    // Open screens translate their texts again and keep their state.
    rebuildAllChildren(m_router->view());
    m_router->start(); // the first table is in place: the first route opens
}

// Other statuses need nothing here; AuthNotifier already makes the guards evaluate again.
void MainApp::onAuthenticationStatus(AuthenticationStatus status)
{
    // An expired login leaves whatever was open for the sign-in screen, and
    // nothing held waits for the next sign-in.
    if (status != AuthenticationStatus::sessionExpired)
        return;
    m_router->dropHeldNavigation();
    m_router->replaceAll({LoginRoute()});
}

void MainApp::onApplicationStateChanged(Qt::ApplicationState state)
{
    // The state change is ignored when no hooks are registered.
    if (PeriodicSyncHooks *sync = periodicSync())
        sync->onAppLifecycleChanged(lifecycleState(state));
}

} // namespace kelvora
