#pragma once

#include <memory>

#include "core/platform/notification_plugin.h"
#include "core/utils/async_mutex.h"

namespace kelvora {

// Desktop notifications through the freedesktop notification service on the
// session bus, with asynchronous calls only. Where the service is missing the
// plug-in stays usable and skips every notification.
class DbusNotificationPlugin final : public NotificationPlugin {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DbusNotificationPlugin)
public:
    explicit DbusNotificationPlugin(QObject *parent = nullptr);

    QCoro::Task<bool> initialize(NotificationSettings settings) override;
    bool isReady() const override { return m_state == State::ready; }
    QCoro::Task<> show(QString body) override;
    QCoro::Task<> cancel() override;

private:
    enum class State { uninitialized, ready, serviceMissing };

    void requireInitialized() const;

    State m_state = State::uninitialized;
    NotificationSettings m_settings;
    bool m_bodyMarkup = false;
    uint m_shownId = 0; // the service's id of our notification 0; 0: none shown
    // Shows and withdrawals take turns, so a second show replaces the first
    // instead of adding one, and a withdrawal waits for the show before it.
    // Shared, so that a call still waiting never outlives it.
    std::shared_ptr<AsyncMutex> m_turns = std::make_shared<AsyncMutex>();
};

} // namespace kelvora
