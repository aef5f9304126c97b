#pragma once

#include <memory>

#include <QCoroTask>

namespace kelvora {

// Keeps the screen on while a long board operation runs. Best effort: where
// the desktop offers no such service the operation runs all the same.
class ScreenWakeLock {
public:
    virtual ~ScreenWakeLock() = default;

    // Completes once the screen is held on, or once it is clear that it cannot be.
    virtual QCoro::Task<> enable() = 0;
    virtual QCoro::Task<> disable() = 0;
    virtual bool isEnabled() const = 0;

    // The process's wake lock: the one installed, else the desktop's own.
    static ScreenWakeLock &instance();
    static void setInstance(std::shared_ptr<ScreenWakeLock> wakeLock);
};

} // namespace kelvora
