#pragma once

#include <memory>
#include <optional>

#include <QCoroTask>

#include "models/bluetooth/control_board_info.h"
#include "models/bluetooth/eeprom.h"
#include "models/entities/control_board_model.h"
#include "models/entities/gateway_simple.h"

namespace kelvora {

class ControlBoardModelService;
class MqttService;

// What the probe of a gateway found: the status bytes when the gateway's
// module answered, and the board's information and model when a board is
// attached and its model is known here.
struct GatewayProbe {
    std::optional<ControlBoardInfo> boardInfo;
    std::optional<ControlBoardModel> boardModel;
    std::optional<Eeprom> eeprom;
};

// The internet side of discovery: asks the board behind a gateway, through
// the cloud's relay, what is attached.
class InternetDiscoveryUtils final {
public:
    InternetDiscoveryUtils(std::shared_ptr<MqttService> mqtt, std::shared_ptr<ControlBoardModelService> models);

    // Status bytes (at least three), then, for an attached board, its
    // diagnostics block and the model that the board's own id names. Never
    // fails: anything that goes wrong gives an empty probe.
    QCoro::Task<GatewayProbe> handleGatewaySelection(GatewaySimple gateway) const;

private:
    static QCoro::Task<GatewayProbe> probe(std::shared_ptr<MqttService> mqtt,
                                           std::shared_ptr<ControlBoardModelService> models, GatewaySimple gateway);

    std::shared_ptr<MqttService> m_mqtt;
    std::shared_ptr<ControlBoardModelService> m_models;
};

} // namespace kelvora
