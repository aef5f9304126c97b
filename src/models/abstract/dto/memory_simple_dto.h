#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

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
    virtual QDateTime createdAt() const = 0;
    virtual QDateTime updatedAt() const = 0;

protected:
    MemorySimpleDTO() = default;
    MemorySimpleDTO(const MemorySimpleDTO &) = default;
    MemorySimpleDTO &operator=(const MemorySimpleDTO &) = default;
};

} // namespace kelvora
