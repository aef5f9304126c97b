/*
 * Read-only interface to a memory type record. Its document id may be absent, but the numeric id
 * is always there. Construction and copying are protected, so only derived records create or copy
 * it.
 */
#pragma once

#include <optional>

#include <QString>

#include "core/utils/json_parser_utils.h"

namespace kelvora {

// A memory size published by the cloud service.
class MemoryTypeDTO {
public:
    virtual ~MemoryTypeDTO() = default;

    virtual qint64 id() const = 0;
    virtual std::optional<QString> documentId() const = 0;
    virtual int size() const = 0;
    virtual QString type() const = 0;
    virtual ServerTime createdAt() const = 0;
    virtual ServerTime updatedAt() const = 0;

protected:
    MemoryTypeDTO() = default;
    MemoryTypeDTO(const MemoryTypeDTO &) = default;
    MemoryTypeDTO &operator=(const MemoryTypeDTO &) = default;
};

} // namespace kelvora
