/*
 * Answers whether the device is connected by asking a connectivity source, the system one when
 * none is injected.
 */
#include "core/network/network_info.h"

#include "core/platform/system_connectivity_source.h"

namespace kelvora {

NetworkInfo::NetworkInfo(std::shared_ptr<ConnectivitySource> source)
    : m_source(source ? std::move(source) : std::make_shared<SystemConnectivitySource>())
{
}

QCoro::Task<bool> NetworkInfo::checkConnection()
{
    // The local copy keeps the source alive while the coroutine waits.
    const std::shared_ptr<ConnectivitySource> source = m_source;
    const QList<ConnectionKind> kinds = co_await source->checkConnectivity();
    co_return !kinds.contains(ConnectionKind::none);
}

} // namespace kelvora
