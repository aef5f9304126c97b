#pragma once

#include <memory>

#include <QCoroTask>

#include "core/platform/connectivity_source.h"

namespace kelvora {

// Whether the machine has a network connection, from the platform's report
// alone: nothing is sent and the cloud service is not tried.
class NetworkInfo final {
public:
    // Without a source, the platform's own.
    explicit NetworkInfo(std::shared_ptr<ConnectivitySource> source = {});

    // True unless a reported connection is the no-connection kind; an empty
    // report counts as online.
    QCoro::Task<bool> checkConnection();

private:
    std::shared_ptr<ConnectivitySource> m_source;
};

} // namespace kelvora
