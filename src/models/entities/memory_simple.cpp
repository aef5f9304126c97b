/*
 * Normalises memory addresses and builds the list-item memory from its DTO.
 */
#include "models/entities/memory_simple.h"

#include "models/abstract/dto/memory_simple_dto.h"
#include "models/abstract/dto/memory_type_dto.h"

namespace kelvora {

std::optional<QString> memoryAddress(std::optional<QString> address)
{
    // Whitespace-only text such as " \t" becomes none; other text is kept untrimmed, so " A1 "
    // stays " A1 ".
    if (address && address->trimmed().isEmpty())
        return std::nullopt;
    return address;
}

MemorySimple MemorySimple::fromDTO(const MemorySimpleDTO &dto)
{
    return {dto.id(), dto.name(), memoryAddress(dto.address()), MemoryType::fromDTO(dto.memoryType())};
}

} // namespace kelvora
