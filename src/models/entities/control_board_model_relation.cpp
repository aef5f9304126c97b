/*
 * Builds a model reference from its DTO, keeping only the external code and the name.
 */
#include "models/entities/control_board_model_relation.h"

#include "models/abstract/dto/control_board_model_relation_dto.h"

namespace kelvora {

ControlBoardModelRelation ControlBoardModelRelation::fromDTO(const ControlBoardModelRelationDTO &dto)
{
    return {dto.externalCode(), dto.name()};
}

} // namespace kelvora
