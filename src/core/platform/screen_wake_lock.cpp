/*
 * Keeps one wake lock per process in a function-local static; instance() builds the screen-saver
 * one on first use unless setInstance installed another first.
 */
#include "core/platform/screen_wake_lock.h"

#include "core/platform/screen_saver_wake_lock.h"

namespace kelvora {

namespace {
std::shared_ptr<ScreenWakeLock> &installed()
{
    static std::shared_ptr<ScreenWakeLock> wakeLock;
    return wakeLock;
}
} // namespace

ScreenWakeLock &ScreenWakeLock::instance()
{
    auto &wakeLock = installed();
    if (!wakeLock)
        wakeLock = std::make_shared<ScreenSaverWakeLock>();
    return *wakeLock;
}

void ScreenWakeLock::setInstance(std::shared_ptr<ScreenWakeLock> wakeLock)
{
    // A null pointer here makes the next instance() call build the screen-saver lock again.
    installed() = std::move(wakeLock);
}

} // namespace kelvora
