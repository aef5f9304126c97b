#pragma once

#include <memory>

#include <QCoroTask>

#include "core/platform/notification_plugin.h"

namespace kelvora {

// The channel of the periodic synchronisation's notifications.
NotificationSettings notificationSettings();

QCoro::Task<> initializeNotifications(std::shared_ptr<NotificationPlugin> plugin);

} // namespace kelvora
