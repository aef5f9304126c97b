#include "core/platform/ble_client.h"

#include "core/platform/qt_ble_client.h"

namespace kelvora {

namespace {
// Weak: the service that uses the client owns it, so it goes with the
// services, before the application object.
std::weak_ptr<BleClient> &installedClient()
{
    static std::weak_ptr<BleClient> client;
    return client;
}
} // namespace

std::shared_ptr<BleClient> platformBleClient()
{
    if (auto client = installedClient().lock())
        return client;
    std::shared_ptr<BleClient> client = std::make_shared<QtBleClient>();
    installedClient() = client;
    return client;
}

void setPlatformBleClient(std::shared_ptr<BleClient> client)
{
    installedClient() = client;
}

} // namespace kelvora
