/*
 * Names the document repository concept for control board entries, fixing its simple and full DTO
 * types.
 */
#pragma once

#include "models/abstract/dto/control_board_entry_dto.h"
#include "models/abstract/dto/control_board_entry_simple_dto.h"
#include "repositories/repository_concepts.h"

namespace kelvora {

// Met by any R that satisfies DocumentAbstractRepository with these id and request types.
template <class R, class Id, class CreateRequest, class UpdateRequest>
concept ControlBoardEntryAbstractRepository =
    DocumentAbstractRepository<R, Id, CreateRequest, UpdateRequest, ControlBoardEntrySimpleDTO, ControlBoardEntryDTO>;

} // namespace kelvora
