#pragma once

#include <memory>

#include "core/platform/notification_plugin.h"

namespace kelvora {

// Supplies the desktop-notification plug-in's one shared instance.
class NotificationModule final {
public:
    std::shared_ptr<NotificationPlugin> notificationPlugin() const;
};

} // namespace kelvora
