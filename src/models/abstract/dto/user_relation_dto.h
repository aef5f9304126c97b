/*
 * Read-only interface with seven pure virtual getters for a user seen as a related record; unlike
 * UserDTO it has no username, active flag or cloud flag.
 */
#pragma once

#include <QString>

#include "core/enums/role.h"
#include "core/utils/json_parser_utils.h"

namespace kelvora {

// The owner of a board entry.
class UserRelationDTO {
public:
    virtual ~UserRelationDTO() = default;

    virtual qint64 id() const = 0;
    virtual QString firstname() const = 0;
    virtual QString lastname() const = 0;
    virtual QString email() const = 0;
    virtual Role role() const = 0;
    virtual ServerTime createdAt() const = 0;
    virtual ServerTime updatedAt() const = 0;

protected:
    // Protected like UserDTO's, which stops slicing copies through the base.
    UserRelationDTO() = default;
    UserRelationDTO(const UserRelationDTO &) = default;
    UserRelationDTO &operator=(const UserRelationDTO &) = default;
};

} // namespace kelvora
