#include "core/notifications/notification_module.h"

#include "core/platform/dbus_notification_plugin.h"

namespace kelvora {

std::shared_ptr<NotificationPlugin> NotificationModule::notificationPlugin() const
{
    // Shared while anyone holds it; the container holds it for the process.
    static std::weak_ptr<NotificationPlugin> instance;
    if (auto existing = instance.lock())
        return existing;
    auto created = std::make_shared<DbusNotificationPlugin>();
    instance = created;
    return created;
}

} // namespace kelvora
