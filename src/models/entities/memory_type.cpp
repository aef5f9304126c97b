/*
 * Builds a memory type entity from its DTO's id, size and type text.
 */
#include "models/entities/memory_type.h"

#include "models/abstract/dto/memory_type_dto.h"

namespace kelvora {

MemoryType MemoryType::fromDTO(const MemoryTypeDTO &dto)
{
    return {dto.id(), dto.size(), dto.type()};
}

} // namespace kelvora
