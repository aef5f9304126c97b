#pragma once

#include "core/database/tables/row_records.h"
#include "models/abstract/dto/gateway_simple_dto.h"
#include "models/db/dto/board_db_dtos.h"

namespace kelvora {

// The earlier build's gateway read from the local database with the board
// model of the entry it is linked to.
class GatewaySimpleDbDTO final : public GatewaySimpleDTO {
public:
    static GatewaySimpleDbDTO fromDb(const previous::Gateway &gateway, const ControlBoardModelData &model);

    qint64 id() const override { return m_id; }
    QString gatewayId() const override { return m_gatewayId; }
    const ControlBoardModelRelationDTO &controlBoardModel() const override { return m_model; }
    ServerTime createdAt() const override { return m_createdAt; }
    ServerTime updatedAt() const override { return m_updatedAt; }

private:
    qint64 m_id = 0;
    QString m_gatewayId;
    ControlBoardModelRelationDbDTO m_model;
    ServerTime m_createdAt;
    ServerTime m_updatedAt;
};

} // namespace kelvora
