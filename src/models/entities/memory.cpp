/*
 * Converts a memory from its DTO into the entity, copies it with changes and derives its local
 * insert and update requests.
 */
#include "models/entities/memory.h"

#include "core/exceptions/failures/db_failures.h"
#include "models/abstract/dto/memory_dto.h"
#include "models/abstract/dto/remote_dto.h"
#include "models/db/requests/db_requests.h"
#include "models/entities/entity_list.h"
#include "models/entities/memory_simple.h"

namespace kelvora {

Memory Memory::fromDTO(const MemoryDTO &dto)
{
    Memory memory;
    memory.id = dto.id();
    memory.name = dto.name();
    // A blank address such as "  " is stored in the entity as none.
    memory.address = memoryAddress(dto.address());
    memory.memoryType = MemoryType::fromDTO(dto.memoryType());
    memory.user = User::fromDTO(dto.user());
    // Remotes stay none when the DTO reports none; otherwise each remote is converted in order.
    if (const auto remotes = dto.remotes())
        memory.remotes = entitiesFromDTOs<Remote>(*remotes);
    memory.createdAt = dto.createdAt().toDateTime();
    memory.updatedAt = dto.updatedAt().toDateTime();
    memory.isDeleted = dto.isDeleted();
    memory.isBlocked = dto.isBlocked();
    return memory;
}

Memory Memory::copyWith(const Changes &changes) const
{
    // Starts from a full copy, so id, user, timestamps and the deleted flag carry over unchanged.
    Memory copy = *this;
    copy.address = changes.address.value_or(address);
    copy.isBlocked = changes.isBlocked.value_or(isBlocked);
    copy.memoryType = changes.memoryType.value_or(memoryType);
    copy.name = changes.name.value_or(name);
    copy.remotes = changes.remotes.value_or(remotes);
    return copy;
}

CreateMemoryDbRequest Memory::toCreateDbRequest() const
{
    // Only the ids of the memory type and the owner are sent; remotes are not part of the insert.
    return {name, address, memoryType.id, user.id, isBlocked};
}

UpdateMemoryDbRequest Memory::toUpdateDbRequest() const
{
    // Throws DbNotFoundFailure for an unsaved memory; an update carries no user and no remotes.
    if (!id)
        throw DbNotFoundFailure(QStringLiteral("Cannot create update request without an ID"));
    return {*id, name, address, memoryType.id, isBlocked};
}

} // namespace kelvora
