/*
 * Process-wide settings for the device link's waits: an optional sleeper that replaces every
 * sleep, and a scale applied to sleeps and time-outs alike.
 */
#include "core/utils/bluetooth/ble_timing.h"

#include <QCoroTimer>

namespace kelvora {

namespace {
struct Settings {
    BleTiming::Sleeper sleeper;
    double scale = 1.0;
};

Settings &settings()
{
    static Settings current;
    return current;
}

std::chrono::milliseconds scaled(std::chrono::milliseconds nominal)
{
    // Truncates toward zero: 150 ms at scale 0.1 gives 15 ms, and 5 ms at 0.1 gives 0 ms.
    return std::chrono::milliseconds(static_cast<long long>(static_cast<double>(nominal.count()) * settings().scale));
}
} // namespace

QCoro::Task<> BleTiming::sleep(std::chrono::milliseconds duration)
{
    // A set sleeper gets the nominal duration, unscaled.
    if (settings().sleeper) {
        co_await settings().sleeper(duration);
        co_return;
    }
    co_await QCoro::sleepFor(scaled(duration));
}

std::chrono::milliseconds BleTiming::timeout(std::chrono::milliseconds nominal)
{
    return scaled(nominal);
}

void BleTiming::setSleeper(Sleeper sleeper)
{
    settings().sleeper = std::move(sleeper);
}

void BleTiming::setTimeScale(double scale)
{
    settings().scale = scale;
}

void BleTiming::reset()
{
    // Back to no sleeper and scale 1.0.
    settings() = Settings{};
}

} // namespace kelvora
