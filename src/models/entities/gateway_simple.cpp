/*
 * Builds a discovery-list gateway from its DTO; the entity's id takes the DTO's gatewayId.
 */
#include "models/entities/gateway_simple.h"

#include "models/abstract/dto/gateway_simple_dto.h"

namespace kelvora {

GatewaySimple GatewaySimple::fromDTO(const GatewaySimpleDTO &dto)
{
    return {dto.gatewayId(), ControlBoardModelRelation::fromDTO(dto.controlBoardModel())};
}

} // namespace kelvora
