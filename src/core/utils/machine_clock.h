#pragma once

#include <functional>

#include <QDateTime>

namespace kelvora {

// This machine's clock, in UTC. Whatever reads it to judge the cloud's times
// takes it through its constructor, so that a test can set it ahead or behind.
using MachineClock = std::function<QDateTime()>;

inline MachineClock systemClock()
{
    return [] { return QDateTime::currentDateTimeUtc(); };
}

} // namespace kelvora
