/*
 * Turns Qt's network information into a list of connection kinds: an empty list when no back end
 * loaded or reachability is unknown, a single none when disconnected, else the one kind mapped
 * from the transport medium.
 */
#include "core/platform/system_connectivity_source.h"

#include <QNetworkInformation>

namespace kelvora {

namespace {

QNetworkInformation *information()
{
    // Only these back ends report live state on a Linux desktop; loading is
    // attempted once per process.
    static const bool loaded = [] {
        // Tries networkmanager first and stops at the first back end that loads; the result is
        // cached in the static, so a failed load is not attempted again in this process.
        for (const QString &name : {QStringLiteral("networkmanager"), QStringLiteral("glib")}) {
            if (QNetworkInformation::loadBackendByName(name))
                return true;
        }
        return false;
    }();
    return loaded ? QNetworkInformation::instance() : nullptr;
}

ConnectionKind kindOf(QNetworkInformation::TransportMedium medium)
{
    switch (medium) {
    case QNetworkInformation::TransportMedium::Ethernet:
        return ConnectionKind::ethernet;
    case QNetworkInformation::TransportMedium::WiFi:
        return ConnectionKind::wifi;
    case QNetworkInformation::TransportMedium::Cellular:
        return ConnectionKind::mobile;
    case QNetworkInformation::TransportMedium::Bluetooth:
        return ConnectionKind::bluetooth;
    // Any other medium, Unknown included, becomes other.
    default:
        return ConnectionKind::other;
    }
}

} // namespace

QCoro::Task<QList<ConnectionKind>> SystemConnectivitySource::checkConnectivity()
{
    const QNetworkInformation *info = information();
    if (!info)
        co_return QList<ConnectionKind>{};
    switch (info->reachability()) {
    case QNetworkInformation::Reachability::Unknown:
        co_return QList<ConnectionKind>{};
    case QNetworkInformation::Reachability::Disconnected:
        co_return QList<ConnectionKind>{ConnectionKind::none};
    // Any other reachability, such as Local or Online, reports the transport medium as a single
    // kind.
    default:
        break;
    }
    co_return QList<ConnectionKind>{kindOf(info->transportMedium())};
}

} // namespace kelvora
