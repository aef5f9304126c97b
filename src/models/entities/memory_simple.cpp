#include "models/entities/memory_simple.h"

#include "models/abstract/dto/memory_simple_dto.h"
#include "models/abstract/dto/memory_type_dto.h"

namespace kelvora {

MemorySimple MemorySimple::fromDTO(const MemorySimpleDTO &dto)
{
    return {dto.id(), dto.name(), dto.address(), MemoryType::fromDTO(dto.memoryType())};
}

} // namespace kelvora
