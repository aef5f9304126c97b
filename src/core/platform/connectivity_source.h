#pragma once

#include <QCoroTask>
#include <QList>

namespace kelvora {

// The kinds of connection the platform reports; `none` means no connection.
enum class ConnectionKind { none, ethernet, wifi, mobile, bluetooth, vpn, other };

// The platform's connectivity check: which connections the machine has now.
class ConnectivitySource {
public:
    virtual ~ConnectivitySource() = default;
    virtual QCoro::Task<QList<ConnectionKind>> checkConnectivity() = 0;
};

} // namespace kelvora
