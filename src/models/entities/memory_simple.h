#pragma once

#include <optional>

#include <QString>

#include "models/entities/memory_type.h"

namespace kelvora {

class MemorySimpleDTO;

// A blank address is none, whoever stored it (a pull of an earlier build kept
// the cloud's empty text): no screen draws an empty address line.
std::optional<QString> memoryAddress(std::optional<QString> address);

// A receiver memory as a list item.
struct MemorySimple {
    qint64 id = 0;
    QString name;
    std::optional<QString> address;
    MemoryType memoryType;

    static MemorySimple fromDTO(const MemorySimpleDTO &dto);
};

} // namespace kelvora
