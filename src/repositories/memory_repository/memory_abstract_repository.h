#pragma once

#include <QCoroTask>

#include "models/abstract/dto/memory_dto.h"
#include "models/abstract/dto/memory_simple_dto.h"
#include "models/requests/find_all_request.h"
#include "repositories/repository_concepts.h"

namespace kelvora {

// What both sides offer for memories: the online side takes document ids and
// API requests, the offline side row ids and database requests.
template <class R, class Id, class CreateRequest, class UpdateRequest>
concept MemoryAbstractRepository =
    requires(const R &repository, FindAllRequest request, Id id, CreateRequest create, UpdateRequest update) {
        { repository.findAll(request) } -> TaskOfPage<MemorySimpleDTO>;
        { repository.findOne(id) } -> TaskOfRecord<MemoryDTO>;
        { repository.create(create) } -> TaskOfRecord<MemoryDTO>;
        { repository.update(update) } -> TaskOfRecord<MemoryDTO>;
    };

} // namespace kelvora
