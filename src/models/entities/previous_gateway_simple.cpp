/*
 * Builds previous::GatewaySimple from its DTO, keeping both the row id and gatewayId, and
 * converting both timestamps with toDateTime.
 */
#include "models/entities/previous_gateway_simple.h"

#include "models/abstract/dto/gateway_simple_dto.h"

namespace kelvora::previous {

GatewaySimple GatewaySimple::fromDTO(const GatewaySimpleDTO &dto)
{
    return {dto.id(), dto.gatewayId(), ControlBoardModelRelation::fromDTO(dto.controlBoardModel()),
            dto.createdAt().toDateTime(), dto.updatedAt().toDateTime()};
}

} // namespace kelvora::previous
