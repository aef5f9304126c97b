/*
 * Builds the list-item form of a board entry from its DTO, converting the model reference.
 */
#include "models/entities/control_board_entry_simple.h"

#include "models/abstract/dto/control_board_entry_simple_dto.h"

namespace kelvora {

ControlBoardEntrySimple ControlBoardEntrySimple::fromDTO(const ControlBoardEntrySimpleDTO &dto)
{
    return {dto.id(), dto.name(), dto.address(), ControlBoardModelRelation::fromDTO(dto.controlBoardModel())};
}

} // namespace kelvora
