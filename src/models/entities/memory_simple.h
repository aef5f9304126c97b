#pragma once

#include <optional>

#include <QString>

#include "models/entities/memory_type.h"

namespace kelvora {

class MemorySimpleDTO;

// A receiver memory as a list item.
struct MemorySimple {
    qint64 id = 0;
    QString name;
    std::optional<QString> address;
    MemoryType memoryType;

    static MemorySimple fromDTO(const MemorySimpleDTO &dto);
};

} // namespace kelvora
