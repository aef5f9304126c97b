#pragma once

#include "core/platform/connectivity_source.h"

namespace kelvora {

// Connectivity from QNetworkInformation. Without a usable back end, or while
// the back end does not know, it reports nothing (which counts as online).
class SystemConnectivitySource final : public ConnectivitySource {
public:
    QCoro::Task<QList<ConnectionKind>> checkConnectivity() override;
};

} // namespace kelvora
