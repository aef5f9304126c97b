#pragma once

#include <memory>

#include <QCoroTask>
#include <QHash>
#include <QString>

#include "support/cloud_double.h"
#include "support/simulated_gateway.h"

namespace kelvora::test {

// The cloud's board command relay: the gateways it reaches, each with its
// board. A command on "devices/{id}/{command}" goes to gateway id; a received
// command answers with the board's reply, a published one with an empty object
// once the gateway has taken it (as a broker, it does not tell whether anyone
// listened). A received command that no gateway answers ends in 504.
class CloudRelay final {
public:
    // Attaches a board behind a gateway (a new one replaces the old).
    std::shared_ptr<SimulatedGateway> attach(const QString &gatewayId, std::shared_ptr<SimulatedBoard> board);
    std::shared_ptr<SimulatedGateway> gateway(const QString &gatewayId) const { return m_gateways.value(gatewayId); }

    static QCoro::Task<CloudResponse> publish(std::shared_ptr<CloudRelay> relay, CloudRequest request);
    static QCoro::Task<CloudResponse> receive(std::shared_ptr<CloudRelay> relay, CloudRequest request);

private:
    static QCoro::Task<CloudResponse> relay(std::shared_ptr<CloudRelay> relay, CloudRequest request, bool expectsReply);

    QHash<QString, std::shared_ptr<SimulatedGateway>> m_gateways;
};

} // namespace kelvora::test
