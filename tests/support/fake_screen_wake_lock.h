/*
 * A ScreenWakeLock for tests that applies each enable and disable at once, keeping the state
 * isEnabled reports and, in calls, the order in which the calls came.
 */
#pragma once

#include <QStringList>

#include "core/platform/screen_wake_lock.h"

namespace kelvora::test {

// Records when the screen was held on and released.
class FakeScreenWakeLock final : public ScreenWakeLock {
public:
    QCoro::Task<> enable() override
    {
        calls.append(QStringLiteral("enable"));
        enabled = true;
        co_return;
    }
    QCoro::Task<> disable() override
    {
        calls.append(QStringLiteral("disable"));
        enabled = false;
        co_return;
    }
    bool isEnabled() const override { return enabled; }

    QStringList calls;
    bool enabled = false;
};

} // namespace kelvora::test
