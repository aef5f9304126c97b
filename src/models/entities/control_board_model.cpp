/*
 * Builds a board model entity from its DTO, converting the nested settings with
 * ControlBoardModelSettings::fromDTO.
 */
#include "models/entities/control_board_model.h"

#include "models/abstract/dto/control_board_model_dto.h"

namespace kelvora {

ControlBoardModel ControlBoardModel::fromDTO(const ControlBoardModelDTO &dto)
{
    return {dto.id(), dto.externalCode(), dto.name(), ControlBoardModelSettings::fromDTO(dto.settings())};
}

} // namespace kelvora
