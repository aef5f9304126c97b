#pragma once

#include <map>
#include <memory>

#include <QString>

#include "core/utils/async_mutex.h"

namespace kelvora {

// Each device's turn: one exchange or single operation at a time, the next
// waiting for it, first come first served. Connections are not counted: a
// connection belongs to the exchange that opened it, which always closes it.
class DeviceLinks final {
public:
    AsyncMutex &turn(const QString &deviceId)
    {
        auto &turn = m_turns[deviceId];
        if (!turn)
            turn = std::make_unique<AsyncMutex>();
        return *turn;
    }

private:
    std::map<QString, std::unique_ptr<AsyncMutex>> m_turns;
};

} // namespace kelvora
