#pragma once

#include <chrono>
#include <functional>

#include <QCoroTask>

namespace kelvora {

// The waits of the device link (retry pauses, acknowledgement time-outs).
// Tests shorten them or watch them; the application keeps the defaults.
class BleTiming final {
public:
    using Sleeper = std::function<QCoro::Task<>(std::chrono::milliseconds)>;

    static QCoro::Task<> sleep(std::chrono::milliseconds duration);
    // The time-out to use for a nominal one.
    static std::chrono::milliseconds timeout(std::chrono::milliseconds nominal);

    static void setSleeper(Sleeper sleeper);
    static void setTimeScale(double scale);
    static void reset();
};

} // namespace kelvora
