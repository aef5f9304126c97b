/*
 * Read-only interface to a full receiver memory. Construction and copying are protected to derived
 * types. Type and owner come back by reference, valid while the memory lives.
 */
#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "core/utils/json_parser_utils.h"

namespace kelvora {

class MemoryTypeDTO;
class RemoteDTO;
class UserDTO;

// A receiver memory with its type, owner and remotes.
class MemoryDTO {
public:
    virtual ~MemoryDTO() = default;

    virtual qint64 id() const = 0;
    virtual std::optional<QString> documentId() const = 0;
    virtual QString name() const = 0;
    virtual std::optional<QString> address() const = 0;
    virtual const MemoryTypeDTO &memoryType() const = 0;
    virtual const UserDTO &user() const = 0;
    // An absent list and an empty list are separate cases. The pointers last only as long as the
    // memory does.
    virtual std::optional<QList<const RemoteDTO *>> remotes() const = 0;
    virtual ServerTime createdAt() const = 0;
    virtual ServerTime updatedAt() const = 0;
    virtual bool isDeleted() const = 0;
    virtual bool isBlocked() const = 0;

protected:
    MemoryDTO() = default;
    MemoryDTO(const MemoryDTO &) = default;
    MemoryDTO &operator=(const MemoryDTO &) = default;
};

} // namespace kelvora
