/*
 * Builds the signed-in User from its transfer object, copying every field in declaration order.
 */
#include "models/entities/user.h"

#include "models/abstract/dto/user_dto.h"

namespace kelvora {

User User::fromDTO(const UserDTO &dto)
{
    return {dto.id(),
            dto.firstname(),
            dto.lastname(),
            dto.email(),
            dto.createdAt().toDateTime(),
            dto.updatedAt().toDateTime(),
            dto.role(),
            dto.hasCloud()};
}

} // namespace kelvora
