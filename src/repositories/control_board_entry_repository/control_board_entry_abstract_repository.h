#pragma once

#include <QCoroTask>

#include "models/abstract/dto/control_board_entry_dto.h"
#include "models/abstract/dto/control_board_entry_simple_dto.h"
#include "models/requests/find_all_request.h"
#include "repositories/repository_concepts.h"

namespace kelvora {

// What both sides offer for board entries: the online side takes document ids
// and API requests, the offline side row ids and database requests.
template <class R, class Id, class CreateRequest, class UpdateRequest>
concept ControlBoardEntryAbstractRepository =
    requires(const R &repository, FindAllRequest request, Id id, CreateRequest create, UpdateRequest update) {
        { repository.findAll(request) } -> TaskOfPage<ControlBoardEntrySimpleDTO>;
        { repository.findOne(id) } -> TaskOfRecord<ControlBoardEntryDTO>;
        { repository.create(create) } -> TaskOfRecord<ControlBoardEntryDTO>;
        { repository.update(update) } -> TaskOfRecord<ControlBoardEntryDTO>;
    };

} // namespace kelvora
