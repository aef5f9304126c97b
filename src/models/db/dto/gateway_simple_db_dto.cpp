/*
 * Builds a gateway DTO from a row of the earlier build's gateway table with its linked board
 * model, resolving both timestamps once through recordDate.
 */
#include "models/db/dto/gateway_simple_db_dto.h"

namespace kelvora {

GatewaySimpleDbDTO GatewaySimpleDbDTO::fromDb(const previous::Gateway &gateway, const ControlBoardModelData &model)
{
    GatewaySimpleDbDTO dto;
    dto.m_id = gateway.id;
    dto.m_gatewayId = gateway.gatewayId;
    dto.m_model = ControlBoardModelRelationDbDTO::fromDb(model);
    dto.m_createdAt = recordDate(gateway.createdAtServer, gateway.createdAtLocal);
    dto.m_updatedAt = recordDate(gateway.updatedAtServer, gateway.updatedAtLocal);
    return dto;
}

} // namespace kelvora
