#include "core/config/notification_config.h"

#include <QCoreApplication>

namespace kelvora {

NotificationSettings notificationSettings()
{
    // The icon the host ships in its assets, beside the executable wherever it is installed.
    const QString icon =
        QCoreApplication::applicationDirPath() + QStringLiteral("/data/zandrel_assets/icons/kelvora.svg");
    return {QStringLiteral("Kelvora"), QStringLiteral("com.kelvora.Kelvora"),
            QStringLiteral("5b0f6a52-8d3c-4b9e-9f0e-3c7a1d2e4f61"), icon};
}

QCoro::Task<> initializeNotifications(std::shared_ptr<NotificationPlugin> plugin)
{
    co_await plugin->initialize(notificationSettings());
}

} // namespace kelvora
