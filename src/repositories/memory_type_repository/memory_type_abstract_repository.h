#pragma once

#include <QCoroTask>

#include "models/abstract/dto/memory_type_dto.h"
#include "models/requests/find_all_request.h"
#include "repositories/repository_concepts.h"

namespace kelvora {

// What both sides offer for memory types.
// clang-format off
template <class R>
concept MemoryTypeAbstractRepository = requires(const R &repository, FindAllRequest request) {
    { repository.findAll(request) } -> TaskOfPage<MemoryTypeDTO>;
};
// clang-format on

} // namespace kelvora
