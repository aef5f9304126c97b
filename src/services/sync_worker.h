#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include "core/background/periodic_sync_hooks.h"

class QTimer;

namespace kelvora {

class ConnectivitySource;
class SyncService;

// The timers the worker runs on; tests pass a clock they move by hand.
class WorkerClock {
public:
    virtual ~WorkerClock() = default;
    // Replaces a running periodic timer.
    virtual void startPeriodic(std::chrono::milliseconds period, std::function<void()> tick) = 0;
    virtual void stopPeriodic() = 0;
    virtual bool isPeriodicRunning() const = 0;
    virtual void singleShot(std::chrono::milliseconds delay, std::function<void()> done) = 0;

    // Qt's timers on the calling thread.
    static std::shared_ptr<WorkerClock> system();
};

// Repeats the full synchronisation every 600 seconds while the application
// runs, the first time one period after the start. While the application is
// not in the foreground it tells the user by a desktop notification that a
// run is under way and how it ended. One per process, in the container.
class SyncWorker final : public QObject, public PeriodicSyncHooks {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SyncWorker)
public:
    static constexpr std::chrono::seconds period{600};
    static constexpr std::chrono::seconds notificationLifetime{3};

    struct Dependencies {
        // The sync service, or null when none is registered.
        std::function<SyncService *()> syncService;
        // Whether a user is signed in; no run is made without one.
        std::function<bool()> isSignedIn;
        // Null: the platform's own.
        std::shared_ptr<ConnectivitySource> connectivity;
        // Loaded when the environment is not yet.
        QString envPath;
        // Null: Qt's timers.
        std::shared_ptr<WorkerClock> clock;
    };

    explicit SyncWorker(Dependencies dependencies, QObject *parent = nullptr);
    ~SyncWorker() override;

    QCoro::Task<> initialize(std::shared_ptr<NotificationPlugin> plugin) override;
    QCoro::Task<> startPeriodicSync() override;
    void stopPeriodicSync() override;
    void onAppLifecycleChanged(AppLifecycleState state) override;

    // One timed run; true when the synchronisation succeeded.
    QCoro::Task<bool> performSync();

    bool isInBackground() const { return m_isInBackground; }
    bool isPeriodicRunning() const { return m_clock->isPeriodicRunning(); }
    QDateTime lastSyncTime() const { return m_lastSyncTime; }
    // Timed runs not yet ended (notifications included).
    int runsUnderWay() const { return m_runsUnderWay; }

private:
    QCoro::Task<> showNotification(QString text);
    QCoro::Task<> withdrawNotification();
    // Shown for three seconds, then withdrawn.
    QCoro::Task<> showBriefly(QString text);

    Dependencies m_dependencies;
    std::shared_ptr<WorkerClock> m_clock;
    std::shared_ptr<NotificationPlugin> m_plugin;
    bool m_isInBackground = false;
    QDateTime m_lastSyncTime;
    int m_runsUnderWay = 0;
};

} // namespace kelvora
