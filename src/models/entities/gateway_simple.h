#pragma once

#include <QString>

#include "models/entities/control_board_model_relation.h"

namespace kelvora {

class GatewaySimpleDTO;

// A gateway of the internet discovery list; id is the gateway's own id, which
// also names its relay topics.
struct GatewaySimple {
    QString id;
    ControlBoardModelRelation controlBoardModel;

    static GatewaySimple fromDTO(const GatewaySimpleDTO &dto);
};

} // namespace kelvora
