#pragma once

#include <map>
#include <memory>

#include <QString>

#include "core/utils/async_mutex.h"

namespace kelvora {

// What the device link knows of each device: requests to one device take
// turns, and its connection stays open while any operation or exchange
// still uses it, so that one caller's disconnect never cuts another's.
class DeviceLinks final {
public:
    struct Link {
        AsyncMutex turn;
        int users = 0;
    };

    Link &operator[](const QString &deviceId)
    {
        auto &link = m_links[deviceId];
        if (!link)
            link = std::make_unique<Link>();
        return *link;
    }

    int users(const QString &deviceId) const
    {
        const auto it = m_links.find(deviceId);
        return it == m_links.end() ? 0 : it->second->users;
    }

    // The device's connection is gone: nobody holds it any more.
    void dropped(const QString &deviceId)
    {
        if (const auto it = m_links.find(deviceId); it != m_links.end())
            it->second->users = 0;
    }

private:
    std::map<QString, std::unique_ptr<Link>> m_links;
};

} // namespace kelvora
