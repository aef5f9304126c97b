#pragma once

#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>

#include "models/entities/memory_type.h"
#include "models/entities/remote.h"
#include "models/entities/user.h"

namespace kelvora {

struct CreateMemoryDbRequest;
struct UpdateMemoryDbRequest;
class MemoryDTO;

// A receiver memory: the remotes a receiver accepts, with its type and owner.
struct Memory {
    std::optional<qint64> id; // local row id; none before the first save
    QString name;
    std::optional<QString> address;
    MemoryType memoryType;
    User user;
    std::optional<QList<Remote>> remotes;
    QDateTime createdAt;
    QDateTime updatedAt;
    bool isDeleted = false;
    bool isBlocked = false;

    // An outer optional left empty keeps the field; address and remotes can be
    // set to none with an engaged outer optional holding none.
    struct Changes {
        std::optional<std::optional<QString>> address = std::nullopt;
        std::optional<bool> isBlocked = std::nullopt;
        std::optional<MemoryType> memoryType = std::nullopt;
        std::optional<QString> name = std::nullopt;
        std::optional<std::optional<QList<Remote>>> remotes = std::nullopt;
    };

    static Memory fromDTO(const MemoryDTO &dto);
    CreateMemoryDbRequest toCreateDbRequest() const;
    // Throws std::invalid_argument for a memory that was never saved.
    UpdateMemoryDbRequest toUpdateDbRequest() const;
    Memory copyWith(const Changes &changes) const;
    Memory copyWith() const { return copyWith(Changes()); }
};

} // namespace kelvora
