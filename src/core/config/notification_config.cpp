#include "core/config/notification_config.h"

namespace kelvora {

NotificationSettings notificationSettings()
{
    return {QStringLiteral("Kelvora"), QStringLiteral("com.kelvora.Kelvora"),
            QStringLiteral("5b0f6a52-8d3c-4b9e-9f0e-3c7a1d2e4f61"), QStringLiteral("assets/icons/app-icon.png")};
}

QCoro::Task<> initializeNotifications(std::shared_ptr<NotificationPlugin> plugin)
{
    co_await plugin->initialize(notificationSettings());
}

} // namespace kelvora
