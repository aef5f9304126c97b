#pragma once

#include <optional>

#include <QString>

#include "core/platform/screen_wake_lock.h"

namespace kelvora {

// The wake lock through the freedesktop screen saver's Inhibit and UnInhibit.
class ScreenSaverWakeLock final : public ScreenWakeLock {
public:
    static inline const QString serviceName = QStringLiteral("org.freedesktop.ScreenSaver");
    static inline const QString objectPath = QStringLiteral("/org/freedesktop/ScreenSaver");

    QCoro::Task<> enable() override;
    QCoro::Task<> disable() override;
    bool isEnabled() const override { return m_enabled; }

private:
    bool m_enabled = false;
    std::optional<uint> m_cookie;
};

} // namespace kelvora
