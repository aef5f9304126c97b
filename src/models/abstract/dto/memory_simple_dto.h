/*
 * Read-only interface to a receiver memory in list form: the full form's fields without document
 * id, owner, remotes and the deleted flag. memoryType() returns a reference valid while the memory
 * lives, and construction and copying are protected to derived types.
 */
#pragma once

#include <optional>

#include <QString>

#include "core/utils/json_parser_utils.h"

namespace kelvora {

class MemoryTypeDTO;

// A receiver memory as a list item.
class MemorySimpleDTO {
public:
    virtual ~MemorySimpleDTO() = default;

    virtual qint64 id() const = 0;
    virtual QString name() const = 0;
    virtual std::optional<QString> address() const = 0;
    virtual bool isBlocked() const = 0;
    virtual const MemoryTypeDTO &memoryType() const = 0;
    virtual ServerTime createdAt() const = 0;
    virtual ServerTime updatedAt() const = 0;

protected:
    MemorySimpleDTO() = default;
    MemorySimpleDTO(const MemorySimpleDTO &) = default;
    MemorySimpleDTO &operator=(const MemorySimpleDTO &) = default;
};

} // namespace kelvora
