#pragma once

#include <QtGlobal>

namespace kelvora {

// The earlier build's link from a board entry to its gateway: the gateway's local row id.
struct GatewayRelation {
    qint64 id = 0;

    bool operator==(const GatewayRelation &) const = default;
};

} // namespace kelvora
