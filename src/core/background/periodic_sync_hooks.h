#pragma once

#include <memory>

#include <QCoroTask>

namespace kelvora {

class NotificationPlugin;

// The application's lifecycle as the periodic synchronisation sees it.
enum class AppLifecycleState { resumed, inactive, hidden, paused, detached };

// What the root view asks of the periodic synchronisation; the sync worker
// registers itself under this type in the service container.
class PeriodicSyncHooks {
public:
    virtual ~PeriodicSyncHooks() = default;
    virtual QCoro::Task<> initialize(std::shared_ptr<NotificationPlugin> plugin) = 0;
    virtual QCoro::Task<> startPeriodicSync() = 0;
    virtual void onAppLifecycleChanged(AppLifecycleState state) = 0;
    virtual void stopPeriodicSync() = 0;
};

} // namespace kelvora
