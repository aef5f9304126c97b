#pragma once

#include <QDateTime>
#include <QString>

#include "models/entities/control_board_model_relation.h"
#include "models/entities/gateway_relation.h"

namespace kelvora {

class GatewaySimpleDTO;

namespace previous {

// The earlier build's gateway: id is the local row id. Relay topics take
// gatewayId, never this id.
struct GatewaySimple {
    qint64 id = 0;
    QString gatewayId;
    ControlBoardModelRelation controlBoardModel;
    QDateTime createdAt;
    QDateTime updatedAt;

    // From the server's list (whose id the online repository has already
    // replaced by the local row id) or from the local database.
    static GatewaySimple fromDTO(const GatewaySimpleDTO &dto);
    GatewayRelation toRelation() const { return GatewayRelation{id}; }

    bool operator==(const GatewaySimple &) const = default;
};

} // namespace previous
} // namespace kelvora
