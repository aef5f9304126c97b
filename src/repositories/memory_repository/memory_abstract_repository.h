/*
 * Names the memory repository contract: the generic document contract with the memory summary and
 * detail types filled in, checked by static_asserts in memory_online_repository.cpp and
 * memory_repository.h.
 */
#pragma once

#include "models/abstract/dto/memory_dto.h"
#include "models/abstract/dto/memory_simple_dto.h"
#include "repositories/repository_concepts.h"

namespace kelvora {

template <class R, class Id, class CreateRequest, class UpdateRequest>
concept MemoryAbstractRepository =
    DocumentAbstractRepository<R, Id, CreateRequest, UpdateRequest, MemorySimpleDTO, MemoryDTO>;

} // namespace kelvora
