/*
 * Read-only interface to a user account; all ten getters are pure virtual, so only a subclass that
 * implements each one can be instantiated.
 */
#pragma once

#include <QString>

#include "core/enums/role.h"
#include "core/utils/json_parser_utils.h"

namespace kelvora {

// A user account.
class UserDTO {
public:
    virtual ~UserDTO() = default;

    virtual qint64 id() const = 0;
    virtual QString username() const = 0;
    virtual bool active() const = 0;
    virtual QString firstname() const = 0;
    virtual QString lastname() const = 0;
    virtual QString email() const = 0;
    virtual ServerTime createdAt() const = 0;
    virtual ServerTime updatedAt() const = 0;
    virtual Role role() const = 0;
    virtual bool hasCloud() const = 0;

protected:
    // Protected, so code outside subclasses cannot copy or assign through the base and slice off
    // subclass data.
    UserDTO() = default;
    UserDTO(const UserDTO &) = default;
    UserDTO &operator=(const UserDTO &) = default;
};

} // namespace kelvora
