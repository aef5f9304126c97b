/*
 * Runs the timed synchronisation: a clock (Qt's timers unless one is injected) ticks every period,
 * and each tick starts a detached run that checks the sign-in, the connection and the sync
 * service, then calls syncAll for the timer audience and tells the outcome by notification.
 * Lifecycle changes set the background flag, which decides whether progress, success and failure
 * are notified; a summary of what was not sent is shown in the foreground too. A QPointer to the
 * worker is checked after the awaits that precede member use, so a run suspended while the worker
 * is destroyed ends without touching it.
 */
#include "services/sync_worker.h"

#include <QLoggingCategory>
#include <QTimer>

#include "core/config/env.h"
#include "core/extensions/string_extensions.h"
#include "core/network/network_info.h"
#include "core/platform/notification_plugin.h"
#include "core/utils/async.h"
#include "core/utils/error_hooks.h"
#include "models/entities/sync_report.h"
#include "services/sync_service.h"

namespace kelvora {

// With QtFatalMsg as the threshold, this category's debug, warning and critical messages stay off
// unless logging rules turn them on.
Q_LOGGING_CATEGORY(lcSyncWorker, "kelvora.sync_worker", QtFatalMsg)

namespace {

class SystemWorkerClock final : public WorkerClock {
public:
    void startPeriodic(std::chrono::milliseconds period, std::function<void()> tick) override
    {
        // A fresh timer replaces the previous one, so at most one periodic timer exists; being the
        // connection's context too, its reset also drops the tick.
        m_periodic = std::make_unique<QTimer>();
        m_periodic->setInterval(period);
        QObject::connect(m_periodic.get(), &QTimer::timeout, m_periodic.get(), std::move(tick));
        m_periodic->start();
    }
    void stopPeriodic() override { m_periodic.reset(); }
    bool isPeriodicRunning() const override { return m_periodic != nullptr; }
    void singleShot(std::chrono::milliseconds delay, std::function<void()> done) override
    {
        // The callback is bound to m_context, so it never runs once the clock is destroyed.
        QTimer::singleShot(delay, &m_context, std::move(done));
    }

private:
    std::unique_ptr<QTimer> m_periodic;
    QObject m_context; // one-shot timers die with the clock
};

} // namespace

std::shared_ptr<WorkerClock> WorkerClock::system()
{
    return std::make_shared<SystemWorkerClock>();
}

SyncWorker::SyncWorker(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_dependencies(std::move(dependencies)),
      m_clock(m_dependencies.clock ? m_dependencies.clock : WorkerClock::system())
{
}

SyncWorker::~SyncWorker()
{
    // The clock is shared and may outlive the worker, so its periodic timer is stopped here rather
    // than left ticking.
    m_clock->stopPeriodic();
}

QCoro::Task<> SyncWorker::initialize(std::shared_ptr<NotificationPlugin> plugin)
{
    m_plugin = std::move(plugin);
    co_return;
}

QCoro::Task<> SyncWorker::startPeriodicSync()
{
    m_clock->stopPeriodic();
    QPointer<SyncWorker> self = this;
    // A tick does not wait for a run still under way; the sync service joins
    // a second caller to the running run.
    m_clock->startPeriodic(period, [self] {
        if (self)
            runDetached([](QPointer<SyncWorker> worker) -> QCoro::Task<> {
                // Counted before the first await; the decrement is skipped when the worker is gone
                // by the time the run ends.
                ++worker->m_runsUnderWay;
                co_await worker->performSync();
                if (worker)
                    --worker->m_runsUnderWay;
            }(self));
    });
    co_return;
}

void SyncWorker::stopPeriodicSync()
{
    m_clock->stopPeriodic();
}

void SyncWorker::onAppLifecycleChanged(AppLifecycleState state)
{
    // Any state other than resumed counts as background.
    m_isInBackground = state != AppLifecycleState::resumed;
    if (!m_isInBackground && m_plugin)
        runDetached(withdrawNotification());
}

QCoro::Task<bool> SyncWorker::performSync()
{
    QPointer<SyncWorker> self = this;
    // Nobody to synchronise for: no request and no notification.
    if (m_dependencies.isSignedIn && !m_dependencies.isSignedIn()) {
        qCDebug(lcSyncWorker) << "No user signed in; skipping sync";
        co_return false;
    }
    std::exception_ptr failure;
    try {
        if (m_isInBackground)
            co_await showNotification(kelvora::tr(QStringLiteral("notifications.sync.in_progress")));
        if (!self)
            co_return false;
        NetworkInfo networkInfo(m_dependencies.connectivity);
        const bool online = co_await networkInfo.checkConnection();
        if (!self)
            co_return false;
        if (!online) {
            qCWarning(lcSyncWorker) << "No internet connection; skipping sync";
            co_return false;
        }
        if (!Env::isLoaded() && !m_dependencies.envPath.isEmpty())
            Env::load(m_dependencies.envPath);
        SyncService *service = m_dependencies.syncService ? m_dependencies.syncService() : nullptr;
        if (!service) {
            qCCritical(lcSyncWorker) << "SyncService is not registered";
            co_return false;
        }
        // Its notices stay for the sync screen: the notification may be seen by no one.
        const SyncReport report = co_await service->syncAll(SyncService::Audience::timer);
        if (!self)
            co_return false;
        // Local time, unlike the service's UTC clock.
        m_lastSyncTime = QDateTime::currentDateTime();
        qCDebug(lcSyncWorker).noquote() << QStringLiteral("Sync task completed successfully at ") +
                                               m_lastSyncTime.toString(Qt::ISODateWithMs);
        // What could not be sent is told in the foreground too: no screen
        // shows a timed run.
        const QStringList summary = reportSummary(report);
        // A non-empty summary replaces the plain success notice, so the foreground sees failures
        // but never a bare success.
        if (!summary.isEmpty())
            co_await showBriefly(summary.join(u'\n'));
        else if (m_isInBackground)
            co_await showBriefly(kelvora::tr(QStringLiteral("notifications.sync.completed")));
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    // A worker destroyed during a failing run logs nothing.
    if (!self)
        co_return false;
    qCWarning(lcSyncWorker).noquote() << QStringLiteral("Sync task failed: ") + ErrorHooks::describe(failure);
    if (m_isInBackground) {
        // A failing notification is only logged, so performSync still gives false instead of
        // throwing.
        try {
            co_await showBriefly(kelvora::tr(QStringLiteral("notifications.sync.error")));
        } catch (...) {
            qCWarning(lcSyncWorker).noquote()
                << QStringLiteral("Sync notification failed: ") + ErrorHooks::describe(std::current_exception());
        }
    }
    co_return false;
}

QCoro::Task<> SyncWorker::showNotification(QString text)
{
    if (!m_plugin)
        co_return;
    // A local copy keeps the plugin alive across the await even if initialize replaces m_plugin
    // meanwhile.
    const std::shared_ptr<NotificationPlugin> plugin = m_plugin;
    co_await plugin->show(text);
}

QCoro::Task<> SyncWorker::withdrawNotification()
{
    if (!m_plugin)
        co_return;
    const std::shared_ptr<NotificationPlugin> plugin = m_plugin;
    co_await plugin->cancel();
}

QCoro::Task<> SyncWorker::showBriefly(QString text)
{
    if (!m_plugin)
        co_return;
    co_await showNotification(std::move(text));
    // Held weakly: if the plugin is released within the three seconds, nothing is cancelled.
    const std::weak_ptr<NotificationPlugin> plugin = m_plugin;
    m_clock->singleShot(notificationLifetime, [plugin] {
        if (const std::shared_ptr<NotificationPlugin> shown = plugin.lock())
            runDetached(shown->cancel());
    });
}

} // namespace kelvora
