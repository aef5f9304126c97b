#pragma once

#include <memory>

#include <QCoroTask>
#include <QHash>
#include <QJsonArray>
#include <QString>

#include "support/cloud_double.h"
#include "support/simulated_gateway.h"

namespace kelvora::test {

// The cloud's board command relay: the gateways it reaches, each with its
// board. A command on "devices/{id}/{command}" goes to gateway id. A received
// command answers with the board's reply, or 504 when no gateway or board
// answers; a published one answers with an empty object, also when nobody
// listens (a broker does not tell). A body or message the relay could not
// route or the gateway could not carry out is refused with 400.
class CloudRelay final {
public:
    // Attaches a board behind a gateway (a new one replaces the old).
    std::shared_ptr<SimulatedGateway> attach(const QString &gatewayId, std::shared_ptr<SimulatedBoard> board);
    std::shared_ptr<SimulatedGateway> gateway(const QString &gatewayId) const { return m_gateways.value(gatewayId); }
    // [{"gatewayId", "status": [bytes], "boardInfo", "parameters", "parametersM2": "hex", "password": "text"}]:
    // a simulated board behind each gateway, as a seed file lists them. Gives how many were attached.
    int attachSeeded(const QJsonArray &boards);

    static QCoro::Task<CloudResponse> publish(std::shared_ptr<CloudRelay> relay, CloudRequest request);
    static QCoro::Task<CloudResponse> receive(std::shared_ptr<CloudRelay> relay, CloudRequest request);

private:
    static QCoro::Task<CloudResponse> relay(std::shared_ptr<CloudRelay> relay, CloudRequest request, bool expectsReply);

    QHash<QString, std::shared_ptr<SimulatedGateway>> m_gateways;
};

} // namespace kelvora::test
